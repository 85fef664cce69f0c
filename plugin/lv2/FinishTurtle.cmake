# Finishes the Turtle that the framework writes into the LV2 bundle after
# each link, where validators and strict hosts would otherwise stumble:
# - a parameter's range and default are floats, written as float literals
#   (the framework prints whole numbers without a decimal point);
# - the plug-in is a project (what its doap: maintainer and release belong
#   to) and states its license;
# - the editor names its extension data and its optional features each in
#   their own list (the framework puts the no-user-resize feature among the
#   extension data and the options interface among the features);
# - the preset's program key is described, as any property must be;
# - the maintainer's mail address is filled in (the framework leaves it
#   empty, which reads as the Turtle file's own address).
# Running it again changes nothing.
#
#   cmake -DBUNDLE=<folder of the .lv2 bundle> -DLICENSE=<URI> -DMAIL=<address> -P FinishTurtle.cmake

foreach(required BUNDLE LICENSE MAIL)
  if(NOT ${required})
    message(FATAL_ERROR "FinishTurtle: ${required} is not set")
  endif()
endforeach()

file(GLOB turtles "${BUNDLE}/*.ttl")
if(NOT turtles)
  message(FATAL_ERROR "FinishTurtle: no Turtle in ${BUNDLE}")
endif()

foreach(ttl ${turtles})
  file(READ "${ttl}" text)
  set(before "${text}")

  string(REGEX REPLACE "(lv2:(minimum|maximum|default)[ \t]+)(-?[0-9]+)([ \t\r\n])" "\\1\\3.0\\4" text "${text}")

  if(text MATCHES "@prefix doap:" AND NOT text MATCHES "doap:Project")
    string(REGEX REPLACE "(\n[ \t]*a lv2:[A-Za-z]*Plugin) ;" "\\1 , doap:Project ;" text "${text}")
  endif()
  # The license goes with the plug-in's own name and description.
  if(NOT text MATCHES "doap:license" AND text MATCHES "doap:description[^\n]*;\n")
    string(REGEX REPLACE "(\n([ \t]*)doap:description[^\n]*;\n)" "\\1\\2doap:license <${LICENSE}> ;\n" text "${text}")
  endif()

  string(REGEX REPLACE "(lv2:extensionData[^;]*)\n[ \t]*ui:noUserResize ," "\\1" text "${text}")
  string(REGEX REPLACE "(lv2:optionalFeature[^;]*)\n[ \t]*opts:interface ," "\\1" text "${text}")

  if(NOT text MATCHES "rdfs:label \"Program\"" AND text MATCHES "state:state \\[ <([^>]*:Program)>")
    string(APPEND text "\n<${CMAKE_MATCH_1}>\n"
      "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
      "\trdfs:label \"Program\" .\n")
  endif()

  string(REPLACE "foaf:mbox <> ;" "foaf:mbox <mailto:${MAIL}> ;" text "${text}")

  if(NOT text STREQUAL before)
    file(WRITE "${ttl}" "${text}")
  endif()
endforeach()
