# Writes the built-in model table into a header as one raw string, so the
# program carries it without a resource system.
file(READ "${IN}" content)
file(WRITE "${OUT}" "// Made from models.json at build time; edit that file, not this one.\n#pragma once\nnamespace lumitrel {\ninline constexpr char kBuiltInModelsJson[] = R\"lumitrel_models(${content})lumitrel_models\";\n}\n")
