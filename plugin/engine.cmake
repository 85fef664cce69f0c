add_library(vellumet_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Source/VellumetEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Strike.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Hand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Kit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/ModeBank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/VellumetTableData.cpp)
target_include_directories(vellumet_engine PUBLIC ${CMAKE_CURRENT_LIST_DIR}/Source)
target_link_libraries(vellumet_engine PRIVATE vellumet_warnings)
