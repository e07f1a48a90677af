# cmake -DGZIP=<gzip> -DWORK_DIR=<scratch> -P ChangelogTest.cmake
# Checks the CHANGELOG.md conversion of Changelog.cmake: the calendar against
# dates counted by GNU date, a whole conversion byte for byte, its gzip
# header, and that each malformed changelog stops the build with a message
# naming its line.
include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)

# Date, days since 1970-01-01 (date -u -d DATE +%s, divided by 86400).
set(dates
  "1970 01 01 0" "2000 02 28 11015" "2000 02 29 11016" "2000 03 01 11017"
  "2024 12 31 20088" "2026 12 20 20807" "2100 02 28 47540" "2100 03 01 47541")
foreach(row IN LISTS dates)
  string(REPLACE " " ";" row "${row}")
  list(GET row 0 year)
  list(GET row 1 month)
  list(GET row 2 day)
  list(GET row 3 expected)
  days_from_civil(${year} ${month} ${day} days)
  if(NOT days EQUAL expected)
    message(SEND_ERROR "days_from_civil(${year} ${month} ${day}) = ${days}, expected ${expected}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(maintainer "A Maintainer <a@example.org>")

# Two releases: a preamble, blank lines, continuations, code spans and a
# semicolon, which CMake lists would take apart. 2000-02-29 was a Tuesday,
# 1999-12-31 a Friday.
file(WRITE ${WORK_DIR}/good.md [=[
# Changelog

Some words before the first release; ignored.

## 1.1 - 2000-02-29

- First change, `quoted`; with a
  continuation line.

- Second change.
## 1.0 - 1999-12-31
- The start.
]=])
set(expected [=[
pkg (1.1) unstable; urgency=medium

  * First change, quoted; with a
    continuation line.
  * Second change.

 -- A Maintainer <a@example.org>  Tue, 29 Feb 2000 00:00:00 +0000

pkg (1.0) unstable; urgency=medium

  * The start.

 -- A Maintainer <a@example.org>  Fri, 31 Dec 1999 00:00:00 +0000
]=])
read_changelog(${WORK_DIR}/good.md pkg "${maintainer}" good)
if(NOT good_DEBIAN STREQUAL expected)
  message(SEND_ERROR "converted:\n${good_DEBIAN}\nexpected:\n${expected}")
endif()
if(NOT good_VERSION STREQUAL "1.1" OR NOT good_EPOCH EQUAL 951782400)
  message(SEND_ERROR "newest release: ${good_VERSION} at ${good_EPOCH}, expected 1.1 at 951782400")
endif()

# Releases that share a date are stamped a minute apart, the newest last,
# so that each entry is newer than the one below it; the next date starts
# at 00:00 again.
file(WRITE ${WORK_DIR}/same_day.md [=[
## 1.3 - 2000-03-01
- c
## 1.2 - 2000-02-29
- b
## 1.1 - 2000-02-29
- a
## 1.0 - 2000-02-29
- start
]=])
read_changelog(${WORK_DIR}/same_day.md pkg "${maintainer}" same_day)
string(REGEX MATCHALL "[A-Z][a-z][a-z], [^\n]*" stamps "${same_day_DEBIAN}")
set(expected_stamps "Wed, 01 Mar 2000 00:00:00 +0000" "Tue, 29 Feb 2000 00:02:00 +0000"
                    "Tue, 29 Feb 2000 00:01:00 +0000" "Tue, 29 Feb 2000 00:00:00 +0000")
if(NOT stamps STREQUAL expected_stamps OR NOT same_day_EPOCH EQUAL 951868800)
  message(SEND_ERROR "same-day releases: stamps ${stamps}, newest at ${same_day_EPOCH}")
endif()
file(WRITE ${WORK_DIR}/same_day_newest.md "## 1.1 - 2000-02-29\n- b\n## 1.0 - 2000-02-29\n- a\n")
read_changelog(${WORK_DIR}/same_day_newest.md pkg "${maintainer}" same_day_newest)
if(NOT same_day_newest_EPOCH EQUAL 951782460)
  message(SEND_ERROR "the newest of two releases on 2000-02-29: ${same_day_newest_EPOCH}, expected 951782460")
endif()

# The script writes the same text, compressed by gzip -9n: a header with no
# name and no time (flags 0, time 0), marked as the best compression (2).
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${WORK_DIR}/good.md -DPACKAGE=pkg "-DMAINTAINER=${maintainer}"
          -DGZIP=${GZIP} -DOUT=${WORK_DIR}/changelog -P ${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake
  RESULT_VARIABLE status)
file(READ ${WORK_DIR}/changelog.gz header LIMIT 10 HEX)
execute_process(COMMAND ${GZIP} -dc ${WORK_DIR}/changelog.gz OUTPUT_VARIABLE unpacked)
if(NOT status EQUAL 0 OR NOT header STREQUAL "1f8b0800000000000203" OR NOT unpacked STREQUAL expected)
  message(SEND_ERROR "script: status ${status}, gzip header ${header}, text:\n${unpacked}")
endif()

# Name, changelog text, what the error must say.
string(REPEAT "x" 77 long)
set(bad_names no_date bad_month stray_line orphan_continuation too_long empty_release old_first no_release)
set(no_date_text "## 1.0\n- x\n")
set(no_date_error "CHANGELOG.md:1: a release is")
set(bad_month_text "## 1.0 - 2000-13-01\n- x\n")
set(bad_month_error ":1: no such date")
set(stray_line_text "## 1.0 - 2000-01-01\n- x\n* y\n")
set(stray_line_error ":3: neither a release")
set(orphan_continuation_text "## 1.0 - 2000-01-01\n  x\n")
set(orphan_continuation_error ":2: neither a release")
set(too_long_text "## 1.0 - 2000-01-01\n- ${long}\n")
set(too_long_error ":2: longer than 78 characters")
set(empty_release_text "## 1.1 - 2000-01-02\n\n## 1.0 - 2000-01-01\n- x\n")
set(empty_release_error ":3: release 1.1 lists no change")
set(old_first_text "## 1.0 - 2000-01-01\n- x\n## 1.1 - 2000-01-02\n- y\n")
set(old_first_error ":3: releases go newest first")
set(no_release_text "# Changelog\n")
set(no_release_error "no release")
foreach(name IN LISTS bad_names)
  file(WRITE ${WORK_DIR}/${name}/CHANGELOG.md "${${name}_text}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${WORK_DIR}/${name}/CHANGELOG.md -DPACKAGE=pkg "-DMAINTAINER=${maintainer}"
            -DGZIP=${GZIP} -DOUT=${WORK_DIR}/${name}/changelog -P ${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake
    RESULT_VARIABLE status
    ERROR_VARIABLE messages)
  # CMake wraps long messages at blanks.
  string(REGEX REPLACE "[ \n]+" " " messages "${messages}")
  string(FIND "${messages}" "${${name}_error}" found)
  if(status EQUAL 0 OR found EQUAL -1 OR EXISTS ${WORK_DIR}/${name}/changelog.gz)
    message(SEND_ERROR "${name}: status ${status}, expected a failure saying \"${${name}_error}\":\n${messages}")
  endif()
endforeach()
