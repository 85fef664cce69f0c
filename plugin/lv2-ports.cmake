# Run on the LV2 bundle's dsp.ttl after the framework's helper has written it:
# the helper numbers the audio ports ("audio_out_3", "Audio Out 3"); the
# instruments' ports are renamed after the port group (the output bus) they
# belong to, "low_drum_left" / "Low drum left". The main pair keeps its
# symbols: saved sessions connect ports by symbol.
#   cmake -DTTL=<bundle>/dsp.ttl -DFIRST_GROUP=2 -DGROUPS=7 -P lv2-ports.cmake

file(READ "${TTL}" ttl)
math(EXPR last "${FIRST_GROUP} + ${GROUPS} - 1")
set(port 3)
foreach(group RANGE ${FIRST_GROUP} ${last})
  if(NOT ttl MATCHES "plug:output_group_${group}\n\ta pg:OutputGroup ;\n\tlv2:name \"([^\"]+)\"")
    message(FATAL_ERROR "${TTL}: no output group ${group}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(TOLOWER "${name}" symbol)
  string(REPLACE " " "_" symbol "${symbol}")
  foreach(side left right)
    set(from "lv2:symbol \"audio_out_${port}\" ;\n\t\tlv2:name \"Audio Out ${port}\" ;\n\t\tpg:group plug:output_group_${group} ;")
    set(to "lv2:symbol \"${symbol}_${side}\" ;\n\t\tlv2:name \"${name} ${side}\" ;\n\t\tpg:group plug:output_group_${group} ;")
    string(FIND "${ttl}" "${from}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${TTL}: port ${port} is not the ${side} channel of group ${group} as expected")
    endif()
    string(REPLACE "${from}" "${to}" ttl "${ttl}")
    math(EXPR port "${port} + 1")
  endforeach()
endforeach()
file(WRITE "${TTL}" "${ttl}")
