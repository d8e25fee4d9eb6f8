# The JUCE modules, compiled once into one static library that everything links.
# The modules are linked PRIVATE, so their sources compile here only; their
# include path and definitions reach the other targets through this library.

find_package (Threads REQUIRED)

pkg_check_modules (QM_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
pkg_check_modules (QM_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules (QM_GUI REQUIRED IMPORTED_TARGET freetype2 fontconfig x11 xext xrandr xinerama xcursor xcomposite xrender gl)
pkg_check_modules (QM_AUDIO REQUIRED IMPORTED_TARGET alsa jack)

set (QM_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
    juce_dsp juce_osc juce_cryptography juce_opengl)

add_library (quellmark_juce STATIC)

foreach (module IN LISTS QM_JUCE_MODULES)
    target_link_libraries (quellmark_juce PRIVATE juce::${module})
    target_compile_definitions (quellmark_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

get_target_property (QM_JUCE_MODULE_PATH juce::juce_core INTERFACE_JUCE_MODULE_PATH)
target_include_directories (quellmark_juce SYSTEM INTERFACE "${QM_JUCE_MODULE_PATH}")

target_compile_definitions (quellmark_juce PUBLIC
    $<IF:$<CONFIG:Debug,Debugging>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>
    LINUX=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_LAME_AUDIO_FORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1)

target_link_libraries (quellmark_juce PUBLIC
    PkgConfig::QM_CODECS PkgConfig::QM_CURL PkgConfig::QM_GUI PkgConfig::QM_AUDIO
    Threads::Threads ${CMAKE_DL_LIBS} rt atomic)

# JUCE's own sources are not ours to warn about; they are built optimised once,
# except in the Debugging build, which steps into them too.
target_compile_options (quellmark_juce PRIVATE -w $<IF:$<CONFIG:Debugging>,-Og;-g,-O2;-g0>)

# Undefined behaviour inside JUCE is reported and, unless scripts/sanitizers/ubsan.supp
# names it as not ours, still halts the run (UBSAN_OPTIONS=halt_on_error=1); only
# recoverable checks can be suppressed.
if (QUELLMARK_SANITIZE MATCHES "undefined")
    target_compile_options (quellmark_juce PRIVATE -fsanitize-recover=undefined)
endif()
