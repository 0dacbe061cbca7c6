# The layers of the code and what each may include.
#
# Sources include headers by their path from the top of the tree ("shell/Processor.h",
# "product/engine/FetCompressor.h"). Each layer's library gets an include root of its
# own in the build tree that holds links to its own folders only; the layers it links
# add theirs. So a header from a layer above, or from a library a layer does not
# link (JUCE's GUI for the engine, say), is simply not found and the build fails:
#
#   engine   product/engine            plain C++, no JUCE
#   shell    shell/, editor/           JUCE; the product-neutral processor and its editor frame
#   product  product/ (with panel/)    shell + engine; the compressor and its panel
#   plugin, tools, tests, bench        on top of the product (or, for the shell's tests, the shell)

# Gives `target` an include root holding links to the named source folders (paths
# from the top of the tree), so that its sources and its users see exactly those.
function(vantrel_layer_headers target)
    set(root "${CMAKE_BINARY_DIR}/layers/${target}")
    foreach(folder IN LISTS ARGN)
        get_filename_component(parent "${root}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# What every library of the plug-in's own code is compiled with: the flags the
# plug-in's shared code has always had (JUCE's optimisation settings, hidden
# symbols, position-independent code for the plug-in modules) and no fused
# multiply-adds, so that the audio arithmetic rounds every operation as written.
function(vantrel_plugin_code target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags vantrel_warnings)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
