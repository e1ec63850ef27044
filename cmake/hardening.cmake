# The hardening Debian's build flags give its own packages, for the builds
# that are optimised (Release, RelWithDebInfo, MinSizeRel): fortified
# string and memory functions, stack protection, control-flow protection
# on x86, a read-only relocation table bound at start, position-independent
# code. Debug builds and the sanitizer build keep their plain flags: the
# fortified functions need optimisation and only warn without it.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(VOSSIK_HARDENING "Harden the optimised builds as Debian's packages are" ON)

# Every executable is position-independent, in every build type.
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(VOSSIK_HARDENING AND NOT VOSSIK_SANITIZE)
  set(VOSSIK_OPTIMISED_CONFIG "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  set(VOSSIK_HARDENING_FLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  check_cxx_compiler_flag(-fstack-clash-protection VOSSIK_HAVE_STACK_CLASH_PROTECTION)
  if(VOSSIK_HAVE_STACK_CLASH_PROTECTION)
    list(APPEND VOSSIK_HARDENING_FLAGS -fstack-clash-protection)
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    check_cxx_compiler_flag(-fcf-protection VOSSIK_HAVE_CF_PROTECTION)
    if(VOSSIK_HAVE_CF_PROTECTION)
      list(APPEND VOSSIK_HARDENING_FLAGS -fcf-protection)
    endif()
  endif()
  # Some compilers define _FORTIFY_SOURCE themselves: undefine it first, so
  # that the level is ours and no redefinition warning breaks -Werror.
  add_compile_options("$<${VOSSIK_OPTIMISED_CONFIG}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${VOSSIK_OPTIMISED_CONFIG}:${VOSSIK_HARDENING_FLAGS}>")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_link_options("$<${VOSSIK_OPTIMISED_CONFIG}:LINKER:-z,relro,-z,now>")
  endif()
endif()
