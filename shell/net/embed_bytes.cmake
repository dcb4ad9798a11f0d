# kestrin_embed_bytes(INPUTS <file>... OUTPUT <source> NAMESPACE <ns> SYMBOL <name>)
# Writes a C++ source that defines
#     extern const unsigned char <name>[];   // the files' bytes, one after the other
#     extern const std::size_t <name>Size;
# in namespace <ns>.  The inputs are text files: one that does not end in a
# line break is given one, so that the next file starts on a line of its
# own.  The source is rewritten only when its text changes, so a
# reconfigure recompiles it only when an input did change.
function(kestrin_embed_bytes)
    cmake_parse_arguments(ARG "" "OUTPUT;NAMESPACE;SYMBOL" "INPUTS" ${ARGN})
    set(hex "")
    set(sources "")
    foreach(input IN LISTS ARG_INPUTS)
        file(READ "${input}" file_hex HEX)
        if(file_hex AND NOT file_hex MATCHES "0a$")
            string(APPEND file_hex "0a")
        endif()
        string(APPEND hex "${file_hex}")
        string(APPEND sources "//   ${input}\n")
    endforeach()
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Sixteen bytes a line.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
    set(text "// Generated from these files, in this order; do not edit.\n${sources}")
    string(APPEND text "#include <cstddef>\n\nnamespace ${ARG_NAMESPACE} {\n\n")
    string(APPEND text "extern const unsigned char ${ARG_SYMBOL}[];\n")
    string(APPEND text "extern const std::size_t ${ARG_SYMBOL}Size;\n\n")
    string(APPEND text "const unsigned char ${ARG_SYMBOL}[] = {\n    ${bytes}\n};\n")
    string(APPEND text "const std::size_t ${ARG_SYMBOL}Size = ${size};\n\n}\n")
    file(WRITE "${ARG_OUTPUT}.new" "${text}")
    file(COPY_FILE "${ARG_OUTPUT}.new" "${ARG_OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${ARG_OUTPUT}.new")
endfunction()
