# The editor's plain classes and the page they serve.
#
#   include(plugin/Source/editor/editor.cmake)
#   target_link_libraries(<target> PRIVATE vellumet_editor_core)
#
# vellumet_editor_core carries sources rather than a built library, so each
# consumer (the plug-in, the tests) compiles them against its own build of
# the framework's juce_core.

include_guard(GLOBAL)

if(NOT TARGET juce::juce_core)
  find_package(JUCE CONFIG REQUIRED)
endif()

# The page's six files as BinaryData::index_html ... ui_js.
set(_vellumet_web ${CMAKE_CURRENT_LIST_DIR}/../../../web)
juce_add_binary_data(vellumet_web_data
  NAMESPACE BinaryData
  HEADER_NAME BinaryData.h
  SOURCES
    ${_vellumet_web}/index.html
    ${_vellumet_web}/bridge.js
    ${_vellumet_web}/style.css
    ${_vellumet_web}/js/table.js
    ${_vellumet_web}/js/core.js
    ${_vellumet_web}/js/ui.js)
set_target_properties(vellumet_web_data PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
unset(_vellumet_web)

add_library(vellumet_editor_core INTERFACE)
target_sources(vellumet_editor_core INTERFACE
  ${CMAKE_CURRENT_LIST_DIR}/PageResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBridge.cpp)
target_include_directories(vellumet_editor_core INTERFACE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vellumet_editor_core INTERFACE vellumet_web_data)
