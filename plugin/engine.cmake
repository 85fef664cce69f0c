add_library(vellumet_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Source/VellumetEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Strike.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Hand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Kit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/ModeBank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/engine/Kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Source/VellumetTableData.cpp)
target_include_directories(vellumet_engine PUBLIC ${CMAKE_CURRENT_LIST_DIR}/Source)
target_link_libraries(vellumet_engine PRIVATE vellumet_warnings)
# The kernels pick AVX2 or AVX-512 at run time over a baseline x86-64 build
# (engine/Simd.h). Only their wide paths fuse multiplies and adds; the rest of
# the engine rounds every operation as written.
target_compile_options(vellumet_engine PRIVATE -ffp-contract=off)
# The kernels pass wide vectors only between inlined functions.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Source/engine/Kernels.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=fast;-Wno-psabi")
