# CHANGELOG.md is the project's one changelog: people read it, and the
# Debian package carries it in Debian's changelog format, derived here. Its
# format is described at the top of CHANGELOG.md.
#
#   include(Changelog)
#   read_changelog(<CHANGELOG.md> <package> <"Name <address>"> <prefix>)
#     sets <prefix>_VERSION and <prefix>_EPOCH, the newest release's version
#     and time (seconds since 1970), and <prefix>_DEBIAN, the whole file in
#     Debian's format; a line that fits no rule is a fatal error naming it,
#     so that nothing is dropped from the package unseen.
#     A release is stamped at 00:00 UTC of its date, or a minute after the
#     release below it when both share a date: each Debian entry must be
#     newer than the one before it (lintian's
#     latest-changelog-entry-without-new-date), and a date has no time.
#
#   cmake -DCHANGELOG=<CHANGELOG.md> -DPACKAGE=<package> -DMAINTAINER=<...>
#         -DGZIP=<gzip> -DOUT=<changelog> -P Changelog.cmake
#     writes <changelog> in Debian's format and compresses it to
#     <changelog>.gz with gzip -9n, which stores no name and no time.

# Days from 1970-01-01 to a date of the Gregorian calendar, for 1970 and
# later (H. Hinnant's days_from_civil: years begin in March, so that a leap
# day ends its year). Month and day may carry a leading zero.
function(days_from_civil year month day out)
  # "1" prepended and 100 taken off: "08" would not read as a decimal number.
  math(EXPR month "1${month} - 100")
  math(EXPR day "1${day} - 100")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month_from_march "${month} + 9")
  else()
    math(EXPR month_from_march "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

function(read_changelog file package maintainer prefix)
  file(READ "${file}" text)
  set(weekdays Thu Fri Sat Sun Mon Tue Wed)  # 1970-01-01 was a Thursday
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(debian "")
  set(in_release FALSE)  # false in the preamble before the first release
  set(version "")        # of the release being read
  set(newest_version "")
  set(items 0)        # of the release being read
  set(number 0)
  set(release_dates "")  # days of each release, newest first
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    math(EXPR number "${number} + 1")
    set(where "${file}:${number}")
    string(LENGTH "${line}" length)
    # An item gains two columns in Debian's format, which allows 80.
    if(in_release AND length GREATER 78)
      message(FATAL_ERROR "${where}: longer than 78 characters")
    endif()
    string(REPLACE "`" "" plain "${line}")

    if(line MATCHES "^## ")
      if(NOT line MATCHES "^## ([0-9A-Za-z.+~]+) - ([0-9][0-9][0-9][0-9])-([01][0-9])-([0-3][0-9])$")
        message(FATAL_ERROR "${where}: a release is \"## <version> - <YYYY-MM-DD>\": ${line}")
      endif()
      set(next_version ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_2})
      set(month ${CMAKE_MATCH_3})
      set(day ${CMAKE_MATCH_4})
      math(EXPR month_number "1${month} - 100")
      math(EXPR day_number "1${day} - 100")
      if(month_number LESS 1 OR month_number GREATER 12 OR day_number LESS 1 OR day_number GREATER 31)
        message(FATAL_ERROR "${where}: no such date: ${line}")
      endif()
      days_from_civil(${year} ${month} ${day} days)
      list(LENGTH release_dates release_index)
      list(APPEND release_dates ${days})
      if(in_release)
        if(items EQUAL 0)
          message(FATAL_ERROR "${where}: release ${version} lists no change")
        endif()
        if(NOT next_version VERSION_LESS version OR days GREATER release_days)
          message(FATAL_ERROR "${where}: releases go newest first: ${line}")
        endif()
        string(APPEND debian "\n${trailer}\n\n")
      else()
        set(newest_version ${next_version})
      endif()
      set(in_release TRUE)
      set(version ${next_version})
      set(release_days ${days})
      set(items 0)
      math(EXPR weekday "${days} % 7")
      list(GET weekdays ${weekday} weekday)
      math(EXPR month_index "${month_number} - 1")
      list(GET months ${month_index} month_name)
      # The time is known once the releases below are: see the end.
      set(trailer " -- ${maintainer}  ${weekday}, ${day} ${month_name} ${year} @time${release_index}@ +0000")
      string(APPEND debian "${package} (${version}) unstable; urgency=medium\n\n")
    elseif(NOT in_release OR line STREQUAL "")
      # The preamble before the first release, and blank lines between items.
    elseif(line MATCHES "^- [^ ]")
      string(SUBSTRING "${plain}" 2 -1 item)
      string(APPEND debian "  * ${item}\n")
      math(EXPR items "${items} + 1")
    elseif(items GREATER 0 AND line MATCHES "^  [^ ]")
      string(SUBSTRING "${plain}" 2 -1 item)
      string(APPEND debian "    ${item}\n")
    else()
      message(FATAL_ERROR "${where}: neither a release, an item \"- ...\" nor its continuation indented by two blanks: ${line}")
    endif()
  endwhile()
  if(NOT in_release)
    message(FATAL_ERROR "${file}: no release \"## <version> - <YYYY-MM-DD>\"")
  endif()
  if(items EQUAL 0)
    message(FATAL_ERROR "${file}: release ${version} lists no change")
  endif()
  string(APPEND debian "\n${trailer}\n")
  # From the oldest release up: minutes past midnight, one more for each
  # release below on the same date.
  list(LENGTH release_dates count)
  set(below_days -1)
  set(minutes 0)
  math(EXPR index "${count} - 1")
  while(index GREATER -1)
    list(GET release_dates ${index} days)
    if(days EQUAL below_days)
      math(EXPR minutes "${minutes} + 1")
    else()
      set(minutes 0)
    endif()
    if(minutes GREATER 1439)
      message(FATAL_ERROR "${file}: more than 1440 releases on one date")
    endif()
    math(EXPR hour "${minutes} / 60")
    math(EXPR minute "${minutes} % 60")
    string(REGEX REPLACE "^(.)$" "0\\1" hour "${hour}")
    string(REGEX REPLACE "^(.)$" "0\\1" minute "${minute}")
    string(REPLACE "@time${index}@" "${hour}:${minute}:00" debian "${debian}")
    set(below_days ${days})
    math(EXPR index "${index} - 1")
  endwhile()
  list(GET release_dates 0 newest_days)
  math(EXPR newest_epoch "${newest_days} * 86400 + ${minutes} * 60")
  set(${prefix}_VERSION ${newest_version} PARENT_SCOPE)
  set(${prefix}_EPOCH ${newest_epoch} PARENT_SCOPE)
  set(${prefix}_DEBIAN "${debian}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  read_changelog("${CHANGELOG}" "${PACKAGE}" "${MAINTAINER}" changelog)
  file(WRITE "${OUT}" "${changelog_DEBIAN}")
  execute_process(COMMAND "${GZIP}" -9nf "${OUT}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} -9nf ${OUT}: status ${status}")
  endif()
endif()
