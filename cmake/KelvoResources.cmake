# The embedded resources: artwork and factory presets (BinaryData) and the editor's typeface (FontData).
# Included by the main build and by the ThreadSanitizer build of the editor, which builds its own copy.
# Artwork and factory presets, embedded in resource order: the four images, then presets 1 to 60.
# Preset file names start with their number, so the sorted listing is library order.
set(KELVO_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/source/resources")
file(GLOB KELVO_PRESET_FILES CONFIGURE_DEPENDS "${KELVO_RESOURCE_DIR}/presets/*.json")
list(SORT KELVO_PRESET_FILES)
list(LENGTH KELVO_PRESET_FILES KELVO_PRESET_COUNT)
if(NOT KELVO_PRESET_COUNT EQUAL 60)
    message(FATAL_ERROR "Expected 60 factory presets in ${KELVO_RESOURCE_DIR}/presets, found ${KELVO_PRESET_COUNT}")
endif()
set(KELVO_RESOURCE_FILES
    "${KELVO_RESOURCE_DIR}/kelvo-logo.png"
    "${KELVO_RESOURCE_DIR}/kelvo-logo-120.png"
    "${KELVO_RESOURCE_DIR}/knob_large.png"
    "${KELVO_RESOURCE_DIR}/knob_small.png"
    ${KELVO_PRESET_FILES})
juce_add_binary_data(KelvoBinaryData NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES ${KELVO_RESOURCE_FILES})
# The VST3 and LV2 shared objects link it, and JUCE does not make it position-independent.
set_target_properties(KelvoBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JUCE only regenerates the data when the list of files changes; an edited preset must be embedded too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_KelvoBinaryData/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${KELVO_RESOURCE_FILES})

# The editor's typeface (DejaVu Sans Condensed, from Debian's fonts-dejavu-extra), embedded so text looks the same
# on every machine. It lives in a resource namespace of its own, apart from the artwork and presets.
set(KELVO_FONT_DIR "/usr/share/fonts/truetype/dejavu")
find_file(KELVO_FONT_REGULAR DejaVuSansCondensed.ttf PATHS "${KELVO_FONT_DIR}" NO_DEFAULT_PATH REQUIRED)
find_file(KELVO_FONT_BOLD DejaVuSansCondensed-Bold.ttf PATHS "${KELVO_FONT_DIR}" NO_DEFAULT_PATH REQUIRED)
juce_add_binary_data(KelvoFontData NAMESPACE FontData HEADER_NAME FontData.h
    SOURCES "${KELVO_FONT_REGULAR}" "${KELVO_FONT_BOLD}")
set_target_properties(KelvoFontData PROPERTIES POSITION_INDEPENDENT_CODE ON)
