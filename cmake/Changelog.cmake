# The changelog, CHANGELOG.md, in the two forms the package needs:
# oppsett_changelog(<markdown> <debian changelog out> <metainfo releases var>)
# writes the Debian changelog (one entry per release, as dpkg and lintian
# read it) and sets the variable to the metainfo's <release> elements.
#
# CHANGELOG.md: a heading "## <version> (<yyyy-mm-dd>)" per release, newest
# first; under it one "- " item per change, continued on lines indented by
# two blanks.

# The day of the week of a date, 0 for Sunday (Sakamoto's method).
function(oppsett_weekday year month day out)
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    if(month LESS 3)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
    set(${out} ${weekday} PARENT_SCOPE)
endfunction()

function(oppsett_xml_escape text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(oppsett_changelog markdown debian_out releases_var)
    file(STRINGS ${markdown} lines ENCODING UTF-8)
    set(days Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(debian "")
    set(releases "")
    set(version "")
    set(items "")      # the release's items, each a list element with "\n" between its lines

    # Closes the release read so far: its Debian entry and its <release>.
    macro(close_release)
        if(version)
            if(NOT items)
                message(FATAL_ERROR "${markdown}: release ${version} lists no change")
            endif()
            string(APPEND debian "oppsett (${version}) stable; urgency=medium\n\n")
            set(xml "")
            foreach(item IN LISTS items)
                string(REPLACE "\n" "\n    " entry "${item}")
                string(APPEND debian "  * ${entry}\n")
                string(REPLACE "\n" " " flat "${item}")
                oppsett_xml_escape("${flat}" flat)
                string(APPEND xml "          <li>${flat}</li>\n")
            endforeach()
            oppsett_weekday(${year} ${month} ${day} weekday)
            list(GET days ${weekday} dayname)
            math(EXPR monthindex "${month} - 1")
            list(GET months ${monthindex} monthname)
            math(EXPR daynumber "${day}")
            string(APPEND debian "\n -- ${OPPSETT_PACKAGE_MAINTAINER}  ${dayname}, ${daynumber} ${monthname} ${year} 12:00:00 +0100\n\n")
            string(APPEND releases "    <release version=\"${version}\" date=\"${year}-${month}-${day}\">\n"
                                   "      <description>\n        <ul>\n${xml}        </ul>\n      </description>\n"
                                   "    </release>\n")
        endif()
    endmacro()

    foreach(line IN LISTS lines)
        if(line MATCHES "^## +([0-9][0-9A-Za-z.+~-]*) +\\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\) *$")
            close_release()
            set(version ${CMAKE_MATCH_1})
            set(year ${CMAKE_MATCH_2})
            set(month ${CMAKE_MATCH_3})
            set(day ${CMAKE_MATCH_4})
            set(items "")
        elseif(version AND line MATCHES "^- (.*)$")
            list(APPEND items "${CMAKE_MATCH_1}")
        elseif(version AND items AND line MATCHES "^  +([^ ].*)$")
            list(POP_BACK items last)
            list(APPEND items "${last}\n${CMAKE_MATCH_1}")
        elseif(version AND NOT line STREQUAL "")
            message(FATAL_ERROR "${markdown}: under release ${version}, a line that is no item: ${line}")
        endif()
    endforeach()
    close_release()
    if(NOT releases)
        message(FATAL_ERROR "${markdown}: no release")
    endif()
    string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
    file(WRITE ${debian_out} "${debian}")
    set(${releases_var} "${releases}" PARENT_SCOPE)
endfunction()
