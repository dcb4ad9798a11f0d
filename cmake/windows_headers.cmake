# The Windows form of the build compiles the core and the program against
# the headers of libcurl, RE2 and nlohmann/json only.  They are the build
# machine's own headers, which do not depend on the architecture (curl's
# system.h picks its type sizes from the compiler's macros), copied into the
# build folder one library at a time so that no other header of the build
# machine becomes visible to the cross compiler.

set(KESTRIN_HOST_INCLUDE_DIRS "/usr/include/x86_64-linux-gnu;/usr/include" CACHE STRING
    "Folders of the build machine's headers of libcurl, RE2 and nlohmann/json")
set(kestrin_host_headers "${PROJECT_BINARY_DIR}/host_headers")

# kestrin_host_headers(<target> <folder> <header in it>)
function(kestrin_host_headers target folder header)
    find_path(kestrin_${target}_include "${folder}/${header}"
              PATHS ${KESTRIN_HOST_INCLUDE_DIRS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT kestrin_${target}_include)
        message(FATAL_ERROR "${folder}/${header} not found in ${KESTRIN_HOST_INCLUDE_DIRS}")
    endif()
    file(COPY "${kestrin_${target}_include}/${folder}" DESTINATION "${kestrin_host_headers}")
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${kestrin_host_headers}")
endfunction()

kestrin_host_headers(PkgConfig::CURL curl curl.h)
kestrin_host_headers(PkgConfig::RE2 re2 re2.h)
kestrin_host_headers(nlohmann_json::nlohmann_json nlohmann json.hpp)
