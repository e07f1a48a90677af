# Compile and link flags for the programs we ship, on top of the warnings:
# - reproducible: no build paths, no dates and no link time in the output,
#   so that one commit gives the same bytes wherever and whenever it is built;
# - hardened as Debian builds its packages (ELF targets);
# - STATIC_LINK: no shared library at all, for the portable Linux tarball.

# Paths of the trees stay out of debug information and __FILE__. The build
# tree comes last: g++ takes the last matching map and clang++ the longest,
# and the build tree may lie inside the source tree.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
# __DATE__ and __TIME__ would change every build.
add_compile_options(-Wdate-time)

if(WIN32)
  # The PE header's link time would change every build.
  add_link_options(-Wl,--no-insert-timestamp)
elseif(DOS)
  # Nothing to harden: no loader that could, and no C library for a stack
  # protector to call.
else()
  # Checked variants of memcpy, read and the like where the sizes are known
  # (glibc needs optimisation for them, hence not in Debug builds; the
  # sanitizers watch those calls themselves), a stack protector, and the
  # relocations made read-only once resolved, all at start-up.
  add_compile_options(-fstack-protector-strong)
  if(NOT SANITIZE)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

option(STATIC_LINK "Link the programs statically, with no shared library (Linux; the linux-static preset)" OFF)
if(STATIC_LINK)
  if(WIN32)
    message(FATAL_ERROR "STATIC_LINK is for Linux; Windows builds are always linked statically")
  endif()
  # glibc warns at link time about calls that still load its shared modules
  # from a static program (getpwnam, dlopen and the like). Such a program
  # would not run on any Linux, so the warning fails the link.
  add_link_options(-static -Wl,--fatal-warnings)
endif()
