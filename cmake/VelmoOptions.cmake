# Every option of the build, each with what it does, and the compile settings they lead to. CI and the
# developer scripts use the defaults; each cost-saving option can be turned off to compare.

option(VELMO_WERROR "Treat compiler warnings as errors (CI)" OFF)
option(VELMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELMO_TSAN "Build with ThreadSanitizer (the threaded tests run under it in CI)" OFF)
option(VELMO_TESTS "Build the tests" ON)
option(VELMO_BENCH "Build the benchmarks" ON)
option(VELMO_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

# The pages the About page links to: the project's address and its roadmap, contact and privacy pages (https or
# mailto). Each left empty (the default) shows no link.
set(VELMO_WEBSITE_URL "" CACHE STRING "The project's address, shown as Website on the About page")
set(VELMO_ROADMAP_URL "" CACHE STRING "The feature requests page on the About page")
set(VELMO_SUPPORT_URL "" CACHE STRING "The contact address (https or mailto) on the About page")
set(VELMO_PRIVACY_URL "" CACHE STRING "The privacy policy on the About page")
# A build that updates itself: the server its updates may be downloaded from and the Base64 public key (32 bytes)
# they are signed with; the Website address above is the one named when updates are unavailable. Empty (the
# default): the program never starts an updater.
set(VELMO_UPDATE_HOST "" CACHE STRING "The host update downloads may come from")
set(VELMO_UPDATE_SIGNING_KEY "" CACHE STRING "The Base64 public key updates are signed with")

# Unity builds compile the sources of a target in batches, one translation unit each, so the Qt and standard
# headers are parsed once a batch instead of once a file. File-local names therefore must not collide within a
# target: give helpers specific names. With the whole target in one batch (size 0, as CI builds: scripts/ci.sh)
# every such collision shows at once, whichever files are added later; batches of 8 (the default, for
# day-to-day work) rebuild less after an edit: a one-line change in src/shelf relinks bin/velmo in a fraction of
# the whole target's time. A batch hides an include that a source forgot when an earlier source of its batch made
# it: scripts/check-self-contained.py compiles every source and header on its own (VELMO_UNITY=OFF builds so).
option(VELMO_UNITY "Compile each target's sources in unity batches" ON)
set(VELMO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (0: the whole target)")

# Sanitizer builds keep line tables (symbolised stack traces with file and line) but not the full debug
# information about types and variables, which costs more to write and to link than it serves there.
option(VELMO_LIGHT_DEBUG_INFO "Line tables only in the sanitizer builds" ON)

# A faster linker where one is installed (lld from Debian's lld package).
option(VELMO_FAST_LINKER "Link with lld when it is installed" ON)

if(VELMO_SANITIZE AND VELMO_TSAN)
    message(FATAL_ERROR "VELMO_SANITIZE and VELMO_TSAN cannot be combined: use two build directories")
endif()

if(VELMO_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VELMO_UNITY_BATCH_SIZE})
endif()

add_library(velmo_options INTERFACE)
target_compile_options(velmo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                               -Woverloaded-virtual -Wold-style-cast)
target_compile_definitions(velmo_options INTERFACE QT_NO_KEYWORDS)
if(VELMO_WERROR)
    target_compile_options(velmo_options INTERFACE -Werror)
endif()
if(VELMO_SANITIZE)
    target_compile_options(velmo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(velmo_options INTERFACE -fsanitize=address,undefined)
    # Every program starts the sanitizer runtime with the project's defaults (see the file), compiled once and
    # outside the unity batches.
    add_library(velmo_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
    set_target_properties(velmo_sanitizer_defaults PROPERTIES UNITY_BUILD OFF)
    target_sources(velmo_options INTERFACE
                   $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:velmo_sanitizer_defaults>>)
endif()
if(VELMO_TSAN)
    # The foreign clients that tests start (a line edit, a paste helper) stand in for other programs and
    # stay uninstrumented: a client slowed down many times over misses the timings a real one keeps.
    set(tsan_flags $<$<NOT:$<BOOL:$<TARGET_PROPERTY:VELMO_FOREIGN_CLIENT>>>:-fsanitize=thread>)
    target_compile_options(velmo_options INTERFACE ${tsan_flags} -fno-omit-frame-pointer)
    target_link_options(velmo_options INTERFACE ${tsan_flags})
endif()
if(VELMO_UNITY)
    # In a batch every source is an included file to GCC, so its warning about a type in a header that
    # derives from a file-local type fires on every test fixture of an anonymous namespace. Names that
    # really collide still fail as redefinitions.
    target_compile_options(velmo_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()
if(VELMO_LIGHT_DEBUG_INFO AND (VELMO_SANITIZE OR VELMO_TSAN))
    # Comes after the build type's -g, so it wins.
    target_compile_options(velmo_options INTERFACE -g1)
endif()
if(VELMO_FAST_LINKER)
    find_program(VELMO_LLD NAMES ld.lld)
    if(VELMO_LLD)
        target_link_options(velmo_options INTERFACE -fuse-ld=lld)
    endif()
endif()

# velmo_qt_headers_first(<target> <header>): in a unity build, <header> (a path as sources include it)
# comes ahead of every source of <target>. For the sources that include X11 headers, whose macros break
# Qt headers included after them.
function(velmo_qt_headers_first target header)
    set_property(TARGET ${target} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"${header}\"")
endfunction()
