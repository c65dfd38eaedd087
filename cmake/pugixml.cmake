# pugixml comes from Debian's source package (scripts/setup unpacks it into
# third_party/pugixml); the same source builds natively and to WebAssembly.
set(PUGIXML_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/third_party/pugixml/src)
if(NOT EXISTS ${PUGIXML_SOURCE_DIR}/pugixml.cpp)
  message(FATAL_ERROR "pugixml source missing: run scripts/setup")
endif()
add_library(pugixml STATIC ${PUGIXML_SOURCE_DIR}/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${PUGIXML_SOURCE_DIR})
# No exceptions cross the WebAssembly boundary, and nothing uses XPath. Compact
# mode (PUGIXML_COMPACT) would shrink the tree but parses and walks it about a
# third slower in WebAssembly.
target_compile_definitions(pugixml PUBLIC PUGIXML_NO_EXCEPTIONS PUGIXML_NO_XPATH)
set_target_properties(pugixml PROPERTIES POSITION_INDEPENDENT_CODE ON)
