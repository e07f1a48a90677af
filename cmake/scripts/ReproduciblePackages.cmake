# CPack pre-build and post-build script: fixes what CPack 3.25 leaves to the
# umask and to the file system, so that the same files always give the same
# package. Times are SOURCE_DATE_EPOCH (CPackProjectConfig.cmake.in), which
# cpack and cmake -E tar honour.
#
# Before packaging (CPACK_PACKAGE_FILES not yet set): every staged directory
# becomes 0755; install() sets the files' modes, but directories it creates
# on the way take the umask's.
#
# After packaging:
# - .zip, .tar.gz: CPack adds the files in the order the file system lists
#   them, so each archive is written again: file entries only, sorted by
#   path, in UTC (a zip stores local times).
# - .deb: CPack gives its three ar members the modes the umask left them;
#   each header's mode field is set to 100644, as dpkg-deb writes it.

if(NOT DEFINED CPACK_PACKAGE_FILES)
  file(GLOB_RECURSE directories LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
  foreach(path IN LISTS directories)
    if(IS_DIRECTORY ${path})
      file(CHMOD ${path} PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  return()
endif()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "ReproduciblePackages.cmake: SOURCE_DATE_EPOCH is not set")
endif()

function(repack_sorted package mode format)
  # Paths as CPack stores them: <package name>/..., relative to the folder
  # above the staged tree, or without a top folder (the DOS zip) relative
  # to the staged tree itself.
  set(base ${CPACK_TOPLEVEL_DIRECTORY})
  if(NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    set(base ${CPACK_TEMPORARY_DIRECTORY})
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${base} ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(SORT files)
  list(JOIN files "\n" listing)
  set(listing_file ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.files)
  file(WRITE ${listing_file} "${listing}\n")
  file(REMOVE ${package})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
            ${CMAKE_COMMAND} -E tar ${mode} ${package} --format=${format} --files-from=${listing_file}
    WORKING_DIRECTORY ${base}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake -E tar ${mode} ${package}: status ${status}")
  endif()
endfunction()

# An ar archive is "!<arch>\n" and then, per member, a 60-byte header (name
# 16, time 12, owner 6, group 6, mode 8, size 10, "`\n") and the data,
# padded to an even length. The headers are ASCII; dd overwrites the mode.
function(fix_ar_modes package)
  set(mode_file ${CPACK_TOPLEVEL_DIRECTORY}/ar-mode)
  file(WRITE ${mode_file} "100644  ")
  file(SIZE ${package} size)
  set(offset 8)
  while(offset LESS size)
    file(READ ${package} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(SUBSTRING "${header}" 58 2 magic)
    string(STRIP "${member_size}" member_size)
    if(NOT magic STREQUAL "`\n" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(
      COMMAND dd of=${package} bs=1 seek=${mode_offset} conv=notrunc status=none
      INPUT_FILE ${mode_file}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dd of=${package}: status ${status}")
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    repack_sorted(${package} cf zip)
  elseif(package MATCHES "\\.tar\\.gz$")
    repack_sorted(${package} czf paxr)
  elseif(package MATCHES "\\.deb$")
    fix_ar_modes(${package})
  else()
    message(FATAL_ERROR "ReproduciblePackages.cmake: no rule for ${package}")
  endif()
endforeach()
