// The turtle fix-up on the layout that JUCE 7.0.5's LV2 wrapper writes. The
// fixtures are cut-down copies of that wrapper's output.

#include "plugin/Lv2Metadata.h"

#include <gtest/gtest.h>

namespace
{
using vantrel::lv2::ParameterFacts;
using vantrel::lv2::PluginFacts;

// Each test copies this turtle into its own juce::String, so no rewrite touches it. Mode's scale
// points hold 0, 0.5 and 1, which the fix-up must replace with the plain values 0, 1 and 2 taken
// from the facts.
const char* const kDsp = R"(@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .

plug:gain
	a lv2:Parameter ;
	rdfs:label "GAIN" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum -24 ;
	lv2:maximum 24 .

plug:mode
	a lv2:Parameter ;
	rdfs:label "MODE" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum 0 ;
	lv2:maximum 2	 ;
	lv2:portProperty lv2:enumeration ;
	lv2:scalePoint [
		rdfs:label "A" ;
		rdf:value 0 ;
	], [
		rdfs:label "B" ;
		rdf:value 0.5 ;
	], [
		rdfs:label "C" ;
		rdf:value 1 ;
	] .

plug:on
	a lv2:Parameter ;
	rdfs:label "ON" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum 0 ;
	lv2:maximum 1	 ;
	lv2:portProperty lv2:enumeration , lv2:toggled ;
	lv2:scalePoint [
		rdfs:label "Off" ;
		rdf:value 0 ;
	], [
		rdfs:label "On" ;
		rdf:value 1 ;
	] .

plug:bypass
	a lv2:Parameter ;
	rdfs:label "BYPASS" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum 0 ;
	lv2:maximum 1 .

<https://maker.example/fx>
	ui:ui <https://maker.example/fx:UI> ;
	a lv2:Plugin ;
	doap:maintainer [
		a foaf:Person ;
		foaf:name "Maker" ;
		foaf:homepage <https://maker.example> ;
		foaf:mbox <help@maker.example> ;
	] ;
	patch:writable
		plug:gain ,
		plug:bypass ,
		plug:mode ,
		plug:on ;
	patch:readable
		plug:gain ,
		plug:mode ,
		plug:on ,
		plug:bypass ;
	lv2:port [
		lv2:symbol "enabled" ;
	] .
)";

// Gives the facts that match kDsp exactly. Each failure case starts from this and breaks one
// thing, so the parameter order matters: index 0 is gain and index 1 is mode.
PluginFacts facts()
{
    PluginFacts result;
    result.uri = "https://maker.example/fx";
    result.pluginClass = "lv2:CompressorPlugin";
    result.email = "help@maker.example";
    // Names the parameter whose statement and list entries are dropped, because the plug-in's
    // enabled port stands for the bypass.
    result.hostBypassId = "bypass";
    // When a fourth value is given, it replaces the statement's rdfs:range. Gain and bypass give
    // none and keep atom:Float. The scale point values are matched to the text's scale points in
    // order.
    result.parameters = { ParameterFacts { "gain", "dB", {} }, ParameterFacts { "mode", "", { 0.0f, 1.0f, 2.0f }, "atom:Int" },
                          ParameterFacts { "on", "", { 0.0f, 1.0f }, "atom:Bool" }, ParameterFacts { "bypass", "", {} } };
    return result;
}

// Works on a fresh copy of the fixture and returns it even when fixDspTurtle fails. The EXPECT
// reports the error, and the caller's own checks then fail as well.
juce::String fixedDsp (const PluginFacts& withFacts)
{
    juce::String text (kDsp);
    const auto result = vantrel::lv2::fixDspTurtle (text, withFacts);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return text;
}

TEST (Lv2Metadata, DeclaresClassMailtoSymbolsAndUnits)
{
    const auto text = fixedDsp (facts());

    // The class from the facts and doap:Project are added to the existing type line, after
    // lv2:Plugin.
    EXPECT_TRUE (text.contains ("\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n"));
    // The mailbox keeps its angle brackets and gains the mailto: scheme.
    EXPECT_TRUE (text.contains ("\t\tfoaf:mbox <mailto:help@maker.example> ;\n"));
    // The symbol and the unit go straight after the type line and before the label. The facts'
    // "dB" becomes units:db.
    EXPECT_TRUE (
        text.contains ("plug:gain\n\ta lv2:Parameter ;\n\tlv2:symbol \"gain\" ;\n\tunits:unit units:db ;\n\trdfs:label \"GAIN\" ;"));
    EXPECT_TRUE (text.contains ("plug:mode\n\ta lv2:Parameter ;\n\tlv2:symbol \"mode\" ;\n\trdfs:label \"MODE\" ;"));
    EXPECT_EQ (text.indexOf ("units:unit"), text.lastIndexOf ("units:unit")) << "only the dB parameter has a unit";
}

TEST (Lv2Metadata, ScalePointsCarryPlainValues)
{
    const auto text = fixedDsp (facts());
    EXPECT_TRUE (text.contains ("\"A\" ;\n\t\trdf:value 0 ;"));
    EXPECT_TRUE (text.contains ("\"B\" ;\n\t\trdf:value 1 ;"));
    EXPECT_TRUE (text.contains ("\"C\" ;\n\t\trdf:value 2 ;"));
    // No other parameter's numbers contain 0.5, so any hit would be a normalised scale point that
    // was left behind.
    EXPECT_FALSE (text.contains ("0.5"));
}

TEST (Lv2Metadata, ChoicesAndSwitchesTakeTheValueTypesHostsReadAndNoPortProperties)
{
    const auto text = fixedDsp (facts());

    // Slices from "plug:<id>" and a newline up to the next empty line. Entries in the patch lists
    // are followed by " ," or " ;" and never by a newline, so they are not matched.
    auto statementOf = [&] (const char* id) {
        const auto start = text.indexOf (juce::String ("plug:") + id + "\n");
        return text.substring (start, text.indexOf (start, "\n\n"));
    };

    EXPECT_TRUE (statementOf ("gain").contains ("\trdfs:range atom:Float ;\n"));
    EXPECT_TRUE (statementOf ("mode").contains ("\trdfs:range atom:Int ;\n")) << statementOf ("mode");
    EXPECT_TRUE (statementOf ("on").contains ("\trdfs:range atom:Bool ;\n")) << statementOf ("on");
    // This is checked over the whole text, including on's two-item "lv2:enumeration , lv2:toggled"
    // list.
    EXPECT_FALSE (text.contains ("lv2:portProperty"));
    EXPECT_TRUE (statementOf ("on").contains ("\t\trdfs:label \"On\" ;\n\t\trdf:value 1 ;")) << "the switch keeps its labels";
}

TEST (Lv2Metadata, LeavesTheBypassToTheEnabledPort)
{
    const auto text = fixedDsp (facts());

    EXPECT_FALSE (text.contains ("plug:bypass"));
    EXPECT_FALSE (text.contains ("BYPASS"));
    // Removed from the middle of one list and from the end of the other: the punctuation still closes each list.
    EXPECT_TRUE (text.contains ("\tpatch:writable\n\t\tplug:gain ,\n\t\tplug:mode ,\n\t\tplug:on ;\n"));
    // Bypass was last in this list, so on's trailing comma must become the closing " ;".
    EXPECT_TRUE (text.contains ("\tpatch:readable\n\t\tplug:gain ,\n\t\tplug:mode ,\n\t\tplug:on ;\n"));
    // Inserting the symbol and unit lines must not add blank lines between statements.
    EXPECT_TRUE (text.contains ("lv2:maximum 24 .\n\nplug:mode\n")) << "one empty line between statements";
    // The bypass statement sat between on and the plug-in statement. Removing it must leave a
    // single empty line there, not two.
    EXPECT_TRUE (text.contains ("] .\n\n<https://maker.example/fx>\n")) << "one empty line between statements";
}

// Each case breaks the match between facts and text. The call must fail, name the cause in its
// message, and leave the text untouched, so a failure never yields half-fixed turtle.
TEST (Lv2Metadata, FailsWithoutChangingTheTextWhenTheLayoutIsNotTheExpectedOne)
{
    struct Case
    {
        const char* name;
        // Takes both the facts and the text, so a case can rename a parameter in each and keep
        // them consistent.
        std::function<void (PluginFacts&, juce::String&)> change;
        const char* message;
    };

    // Mode shows three scale points in the text, so four or two values in the facts fail. "2gain"
    // starts with a digit. "enabled" collides with the plug-in's port symbol. The last case drops
    // bypass from the writable list only.
    const Case cases[] = {
        { "unknown parameter", [] (auto& f, auto&) { f.parameters.push_back ({ "drive", "", {} }); }, "drive" },
        { "other plug-in URI", [] (auto& f, auto&) { f.uri = "https://maker.example/other"; }, "plug-in statement" },
        { "other e-mail", [] (auto& f, auto&) { f.email = "sales@maker.example"; }, "foaf:mbox" },
        { "missing scale point", [] (auto& f, auto&) { f.parameters[1].scalePointValues.push_back (3.0f); }, "scale points" },
        { "extra scale point", [] (auto& f, auto&) { f.parameters[1].scalePointValues.pop_back(); }, "scale points" },
        { "invalid symbol", [] (auto& f, auto& t) { f.parameters[0].id = "2gain"; t = t.replace ("plug:gain", "plug:2gain"); }, "symbol" },
        { "symbol of a port", [] (auto& f, auto& t) { f.parameters[0].id = "enabled"; t = t.replace ("plug:gain\n", "plug:enabled\n"); }, "port" },
        { "bypass not listed", [] (auto&, auto& t) { t = t.replace ("\t\tplug:bypass ,\n", ""); }, "plug:bypass" },
    };

    for (const auto& c : cases)
    {
        auto f = facts();
        juce::String text (kDsp);
        c.change (f, text);
        // The copy is taken after the change, so the check compares against the altered input, not
        // kDsp.
        const auto before = text;

        const auto result = vantrel::lv2::fixDspTurtle (text, f);

        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (text, before) << c.name;
    }
}

TEST (Lv2Metadata, ManifestDeclaresTheProgramProperty)
{
    juce::String text ("<https://maker.example/fx:preset1>\n"
                       "\ta pset:Preset ;\n"
                       "\tstate:state [ <https://maker.example/fx:Program> \"0\"^^xsd:int ; ] .\n\n");

    ASSERT_TRUE (vantrel::lv2::fixManifestTurtle (text, facts()).wasOk());
    // A Property statement for the Program key that preset states use is added after the presets,
    // separated by an empty line.
    EXPECT_TRUE (text.contains ("\n\n<https://maker.example/fx:Program>\n\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"));
    EXPECT_TRUE (text.endsWith ("\trdfs:range xsd:int .\n"));

    juce::String noPresets ("<https://maker.example/fx>\n\ta lv2:Plugin .\n");
    // Text with no preset statement makes the call fail.
    EXPECT_TRUE (vantrel::lv2::fixManifestTurtle (noPresets, facts()).failed());
}

TEST (Lv2Metadata, UiFeaturesAndExtensionDataEachInTheirOwnList)
{
    juce::String text ("<https://maker.example/fx:UI>\n"
                       "\tlv2:extensionData\n"
                       "\t\tui:idleInterface ,\n"
                       "\t\topts:interface ,\n"
                       "\t\tui:noUserResize ,\n"
                       "\t\tui:resize ;\n"
                       "\n"
                       "\tlv2:optionalFeature\n"
                       "\t\tui:noUserResize ,\n"
                       "\t\topts:interface ,\n"
                       "\t\topts:options ;\n"
                       "\n"
                       "\topts:supportedOption\n"
                       "\t\tui:scaleFactor .\n");

    ASSERT_TRUE (vantrel::lv2::fixUiTurtle (text).wasOk());
    // ui:noUserResize is taken out of the extension data.
    EXPECT_TRUE (text.contains ("\tlv2:extensionData\n\t\tui:idleInterface ,\n\t\topts:interface ,\n\t\tui:resize ;\n"));
    // opts:interface is taken out of the optional features, while ui:noUserResize stays there.
    EXPECT_TRUE (text.contains ("\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:options ;\n"));
}

TEST (Lv2Metadata, Symbols)
{
    // Letters, digits and underscores pass, including a leading underscore. The empty string, a
    // leading digit, and a hyphen, space or colon all fail.
    for (const auto* good : { "fetInput", "_x", "a1_b" })
        EXPECT_TRUE (vantrel::lv2::isValidSymbol (good)) << good;
    for (const auto* bad : { "", "1a", "a-b", "a b", "a:b" })
        EXPECT_FALSE (vantrel::lv2::isValidSymbol (bad)) << bad;
}
} // namespace
