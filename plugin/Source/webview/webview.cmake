# The editor's web view: a component compiled into a JUCE target, and the
# helper executable (WebKitGTK in a GtkPlug) that ships beside its binary.
#
#   include(plugin/Source/webview/webview.cmake)
#   vellumet_add_webview(<target>)          the component's code, and the helper
#                                           beside the target's binary
#   vellumet_ship_webview_helper(<target>)  the helper only, for a binary that
#                                           gets the code from a library
#
# For a juce_add_plugin target the helper is copied next to the binary of
# every format (VST3 Contents/x86_64-linux/, the .lv2 folder, the stand-alone
# app); for an executable next to its own file; a plain library gets none.

include_guard(GLOBAL)

if(NOT TARGET juce::juce_gui_extra)
  find_package(JUCE CONFIG REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
# Plain pkg-config linking records the versioned SONAMEs, so the helper runs
# where only the runtime libraries are installed.
pkg_check_modules(VELLUMET_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 x11)

add_executable(vellumet_webview_helper ${CMAKE_CURRENT_LIST_DIR}/helper/WebViewHelper.cpp)
set_target_properties(vellumet_webview_helper PROPERTIES OUTPUT_NAME vellumet-webview)
target_link_libraries(vellumet_webview_helper PRIVATE PkgConfig::VELLUMET_WEBKIT vellumet_warnings)

# The caller provides the framework (juce_gui_extra, directly or through a
# library that built it); linking it here as well would compile it twice.
function(vellumet_add_webview target)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_sources(${target} PRIVATE
    ${dir}/WebBrowserComponent.cpp
    ${dir}/HelperLink.cpp)
  target_include_directories(${target} PUBLIC ${dir}/..)
  # The framework's own Linux browser would pull GTK and WebKit into the plug-in.
  target_compile_definitions(${target} PUBLIC JUCE_WEB_BROWSER=0)
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})

  # A plain library only carries the code; whatever binary links it ships
  # the helper. A plug-in target is a library too, but has format binaries.
  get_target_property(type ${target} TYPE)
  get_target_property(formats ${target} JUCE_ACTIVE_PLUGIN_TARGETS)
  if(formats OR NOT type MATCHES "LIBRARY$")
    vellumet_ship_webview_helper(${target})
  endif()
endfunction()

# Copies the helper beside the binary of <target> (every format's binary
# for a plug-in target).
function(vellumet_ship_webview_helper target)
  get_target_property(shipped ${target} JUCE_ACTIVE_PLUGIN_TARGETS)
  if(NOT shipped)
    set(shipped ${target})
  endif()

  # A step of its own that runs on every build of the binary, so a rebuilt
  # helper reaches the bundle even when the plug-in itself did not relink.
  # The folder comes from the output-directory property: $<TARGET_FILE_DIR>
  # on a framework-made target would make the step depend on that target.
  foreach(t ${shipped})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(folder ${t} RUNTIME_OUTPUT_DIRECTORY)
    else()
      get_target_property(folder ${t} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    if(NOT folder)
      get_target_property(folder ${t} BINARY_DIR)
    endif()

    add_custom_target(${t}_webview_helper
      COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              $<TARGET_FILE:vellumet_webview_helper> "${folder}/"
      VERBATIM)
    add_dependencies(${t}_webview_helper vellumet_webview_helper)
    add_dependencies(${t} ${t}_webview_helper)
  endforeach()
endfunction()
