# kestrin_embed_bytes(INPUT <file> OUTPUT <source> NAMESPACE <ns> SYMBOL <name>)
# Writes a C++ source that defines
#     extern const unsigned char <name>[];   // the file's bytes
#     extern const std::size_t <name>Size;
# in namespace <ns>.  The source is rewritten only when its text changes, so
# a reconfigure recompiles it only when the input file did change.
function(kestrin_embed_bytes)
    cmake_parse_arguments(ARG "" "INPUT;OUTPUT;NAMESPACE;SYMBOL" "" ${ARGN})
    file(READ "${ARG_INPUT}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Sixteen bytes a line.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
    set(text "// Generated from ${ARG_INPUT}; do not edit.\n")
    string(APPEND text "#include <cstddef>\n\nnamespace ${ARG_NAMESPACE} {\n\n")
    string(APPEND text "extern const unsigned char ${ARG_SYMBOL}[];\n")
    string(APPEND text "extern const std::size_t ${ARG_SYMBOL}Size;\n\n")
    string(APPEND text "const unsigned char ${ARG_SYMBOL}[] = {\n    ${bytes}\n};\n")
    string(APPEND text "const std::size_t ${ARG_SYMBOL}Size = ${size};\n\n}\n")
    file(WRITE "${ARG_OUTPUT}.new" "${text}")
    file(COPY_FILE "${ARG_OUTPUT}.new" "${ARG_OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${ARG_OUTPUT}.new")
endfunction()
