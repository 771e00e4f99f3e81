# Writes a compiled translation into a header as bytes, so every program
# carries its languages without a resource system or an install path.
file(READ "${IN}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE "${OUT}" "// Made from ${NAME} at build time; edit the .ts file, not this one.\n#pragma once\nnamespace lumitrel {\ninline constexpr unsigned char ${SYMBOL}[] = {${bytes}};\n}\n")
