// Kestrix.prm's exporter in the simulated Premiere Pro: registration, the
// parameters with their value lists and enabling rules, the summary and the
// host's questions, and the DPX files it writes, read back by the library.
// Every test ends with the host's accounting clean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/premiere/exporter_results.h"
#include "sdk/premiere/memory_manager_suite.h"
#include "sdk/premiere/time_suite.h"
#include "sdk/premiere/sequence_render_suite.h"
#include "tests/premiere/export_fixture.h"

namespace {

using namespace kestrix::test::premiere;

// ---- registration and instances ----

TEST_F(PremiereExport, RegistersAsASingleFrameVideoExporter) {
    pr::ExporterDescription d;
    ASSERT_EQ(exportReturn_ErrNone, host->startupExporter(&d));
    EXPECT_EQ(d.record.fileType, PR_FOURCC('K', 's', 't', 'x'));
    EXPECT_EQ(d.fileTypeName, "Kestrix");
    EXPECT_EQ(d.defaultExtension, "dpx");
    EXPECT_EQ(d.record.classID, PR_FOURCC('e', 'D', 'P', 'X'));
    EXPECT_EQ(d.record.wantsNoProgressBar, 0);
    EXPECT_EQ(d.record.hideInUI, 0);
    // Named in the negative: 1 here agrees with canExportAudio being 0.
    EXPECT_EQ(d.record.doesNotSupportAudioOnly, 1);
    EXPECT_EQ(d.record.canExportVideo, 1);
    EXPECT_EQ(d.record.canExportAudio, 0);
    EXPECT_EQ(d.record.singleFrameOnly, 1);
    EXPECT_EQ(d.record.interfaceVersion, 3);
    EXPECT_EQ(d.record.isCacheable, 0);
    // Selectors 1 and 7 get the unsupported answer, which tells the host that the exporter does
    // not take part.
    EXPECT_EQ(exportReturn_Unsupported, host->callExporter(1, nullptr));
    EXPECT_EQ(exportReturn_Unsupported, host->callExporter(7, nullptr));
    EXPECT_EQ(exportReturn_ErrNone, host->validateOutputSettings());
}

TEST_F(PremiereExport, RefusesToStartInAfterEffects) {
    // Set before start-up, because start-up is where the exporter looks at the host. No instance
    // begins, so TearDown has none to end.
    host->setApplicationCode(kAppAfterEffects);
    EXPECT_EQ(exportReturn_ErrWrongHost, host->startupExporter());
}

// Without a basic suite begin-instance fails, and every later selector of the
// instance works on nothing: the export fails instead of using missing suites.
TEST_F(PremiereExport, AnInstanceThatDidNotBeginFailsItsExports) {
    ASSERT_EQ(exportReturn_ErrNone, host->startupExporter());
    // The fault covers begin-instance alone. The later calls have their suite back, so their
    // results come from the instance that failed to begin.
    host->faults().noBasicSuite = true;
    EXPECT_EQ(exportReturn_ErrMemory, host->beginInstance());
    host->faults().noBasicSuite = false;
    // Calls that fill in or describe parameters report success and leave things empty; the failure
    // is kept for the export itself.
    EXPECT_EQ(exportReturn_ErrNone, host->generateDefaultParams());
    EXPECT_EQ(exportReturn_ErrNone, host->postProcessParams());
    pr::ParamSummary summary;
    EXPECT_EQ(exportReturn_ErrNone, host->paramSummary(&summary));
    EXPECT_EQ(summary.video, "");
    exQueryOutputSettingsRec settings{};
    EXPECT_EQ(exportReturn_ErrNone, host->queryOutputSettings(true, &settings));
    EXPECT_EQ(settings.outBitratePerSecond, 0u);
    host->setPictures({picture(16, 16)});
    pr::ExportedFile file;
    EXPECT_EQ(exportReturn_ErrMemory, exportAt(0, "none.dpx", &file));
    // The export gives up before it asks for a frame or opens the file.
    EXPECT_TRUE(file.renders.empty());
    EXPECT_EQ(file.file.opens, 0);

    // Memory for the instance refused: the same.
    host->memory().refuseNext(1);
    EXPECT_EQ(exportReturn_ErrMemory, host->beginInstance());
    EXPECT_EQ(exportReturn_ErrMemory, exportAt(0, "none.dpx"));
}

TEST_F(PremiereExport, AMissingSuiteFailsTheExport) {
    const std::pair<const char*, int32_t> suites[] = {
        {kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion}, {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion},
        {kPrSDKTimeSuite, kPrSDKTimeSuiteVersion}, {kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion}};
    for (const auto& [name, version] : suites) {
        SCOPED_TRACE(name);
        // A new host for each suite, so nothing acquired in the previous round hides the missing
        // one. TearDown sees the last host alone, which is why each round does its own checks
        // below.
        host = std::make_unique<pr::PremiereHost>(KESTRIX_PREMIERE_PLUGIN);
        ASSERT_EQ(exportReturn_ErrNone, host->startupExporter());
        host->setPictures({picture(16, 16)});
        host->faults().missingSuites = {{name, version}};
        const prMALError begun = host->beginInstance();
        // Lifted before the export, which must therefore fail on what the instance lacks from its
        // start, not on a fresh refusal.
        host->faults().missingSuites.clear();
        // Begin-instance may fail or carry on without the suite; both are accepted as long as the
        // export returns the memory error.
        if (begun == exportReturn_ErrNone) host->generateDefaultParams();
        EXPECT_EQ(exportReturn_ErrMemory, exportAt(0, "none.dpx"));
        if (host->instanceBegun()) {
            EXPECT_EQ(exportReturn_ErrNone, host->endInstance());
        }
        const std::vector<std::string> left = host->endOfRunProblems();
        EXPECT_TRUE(left.empty()) << joined(left);
        // Drops what the host noted during the forced failure, so that TearDown does not fail on
        // the last round. What remains at the end of the run has been checked above.
        host->takeProblems();
    }
}

// ---- parameters ----

TEST_F(PremiereExport, TheParameterTable) {
    pr::SourceInfo source;
    // The source supplies the defaults checked below: aspect 10/11, field type 2, and 254016000000
    // / 25 = 10160640000 ticks a frame.
    source.parNumerator = 10;
    source.parDenominator = 11;
    source.fieldType = prFieldsLowerFirst;
    source.frameTicks = kT / 25;
    begin(picture(1920, 1080, 8), source);
    ASSERT_EQ(host->params().multiGroups().size(), 1u);
    const pr::MultiGroup& mg = host->params().multiGroups()[0];
    ASSERT_EQ(mg.groups.size(), 4u);
    const std::vector<std::vector<std::string>> groups = {
        {"ADBEVideoTabGroup", "ADBETopParamGroup", "Video Tab"},
        {"DPXSettingsGroup", "ADBEVideoTabGroup", "DPX Settings"},
        {"ADBEBasicVideoGroup", "ADBEVideoTabGroup", "Image Settings"}};
    // The expected rows start at the host's second group; the first is covered by the count of 4
    // alone.
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(mg.groups[i + 1].identifier, groups[i][0]);
        EXPECT_EQ(mg.groups[i + 1].parent, groups[i][1]);
        EXPECT_EQ(mg.groups[i + 1].name, groups[i][2]);
        EXPECT_FALSE(mg.groups[i + 1].hidden || mg.groups[i + 1].collapsed || mg.groups[i + 1].disabled);
    }

    // Compared by position, so the order in which parameters are added is part of the check. Type
    // 1 holds a boolean, 2 an integer, 4 ticks and 11 a ratio. The frame rate starts disabled
    // because the still sequence starts off.
    const struct {
        const char* identifier;
        const char* group;
        const char* name;
        exParamType type;
        const char* value;  // as the host writes it
        bool disabled;
    } params[] = {
        {"DPXBitDepth", "DPXSettingsGroup", "Bit Depth", 2, "10", false},
        {"DPXPacking", "DPXSettingsGroup", "Packing", 2, "1", false},
        {"DPXBigEndian", "DPXSettingsGroup", "Big Endian", 1, "false", false},
        {"ADBEVideoWidth", "ADBEBasicVideoGroup", "Width", 2, "1920", false},
        {"ADBEVideoHeight", "ADBEBasicVideoGroup", "Height", 2, "1080", false},
        {"ADBEVideoAspect", "ADBEBasicVideoGroup", "Pixel Aspect Ratio", 11, "10/11", false},
        {"ADBEVideoFieldType", "ADBEBasicVideoGroup", "Field Type", 2, "2", false},
        {"ADBEStillSequence", "ADBEBasicVideoGroup", "Render to Sequence", 1, "false", false},
        {"ADBEVideoFPS", "ADBEBasicVideoGroup", "Frame Rate", 4, "10160640000", true},  // 25 fps
        {"ADBEVideoAlpha", "ADBEBasicVideoGroup", "Include Alpha Channel", 1, "false", false},
    };
    // An assertion rather than an expectation, since with more parameters than rows the loop would
    // read past the table.
    ASSERT_EQ(mg.params.size(), std::size(params));
    for (size_t i = 0; i < mg.params.size(); ++i) {
        const pr::Param& p = mg.params[i];
        SCOPED_TRACE(params[i].identifier);
        EXPECT_EQ(p.identifier, params[i].identifier);
        EXPECT_EQ(p.group, params[i].group);
        EXPECT_EQ(p.name, params[i].name);
        EXPECT_EQ(p.type, params[i].type);
        EXPECT_EQ(p.flags, 0);
        EXPECT_EQ(pr::valueText(p, p.values.value), params[i].value);
        EXPECT_EQ(p.values.disabled != 0, params[i].disabled);
        EXPECT_EQ(p.values.hidden, 0);
    }
    EXPECT_TRUE(host->params().versionSet());
    EXPECT_EQ(host->params().version(), 1);
    // Ranges.
    EXPECT_EQ(param("DPXBitDepth").values.rangeMin.intValue, 8);
    EXPECT_EQ(param("DPXBitDepth").values.rangeMax.intValue, 16);
    for (const char* side : {ADBEVideoWidth, ADBEVideoHeight}) {
        EXPECT_EQ(param(side).values.rangeMin.intValue, 16);
        EXPECT_EQ(param(side).values.rangeMax.intValue, 8192);
    }
    // The limits are the smallest and largest ratios of the value list, 10/11 or 0.9091 and 2/1.
    EXPECT_EQ(param(ADBEVideoAspect).values.rangeMin.ratioValue.numerator, 10);
    EXPECT_EQ(param(ADBEVideoAspect).values.rangeMin.ratioValue.denominator, 11);
    EXPECT_EQ(param(ADBEVideoAspect).values.rangeMax.ratioValue.numerator, 2);
    EXPECT_EQ(param(ADBEVideoAspect).values.rangeMax.ratioValue.denominator, 1);
    // The range is in ticks a frame, so the lower limit is the fastest rate and kT, one frame a
    // second, the slowest.
    EXPECT_EQ(param(ADBEVideoFPS).values.rangeMin.timeValue, 1);
    EXPECT_EQ(param(ADBEVideoFPS).values.rangeMax.timeValue, kT);
}

TEST_F(PremiereExport, ASourceWithoutASizeDefaultsTo2048By1556) {
    // The steps of begin are spelled out here because begin would replace the zero size with the
    // picture's.
    ASSERT_EQ(exportReturn_ErrNone, host->startupExporter());
    pr::SourceInfo source;
    source.width = 0;
    source.height = 0;
    host->setSource(source);
    ASSERT_EQ(exportReturn_ErrNone, host->beginInstance());
    ASSERT_EQ(exportReturn_ErrNone, host->generateDefaultParams());
    EXPECT_EQ(param(ADBEVideoWidth).values.value.intValue, 2048);
    EXPECT_EQ(param(ADBEVideoHeight).values.value.intValue, 1556);
}

TEST_F(PremiereExport, ValueListsAtTicksPerSecond240000) {
    // Comes before begin, whose post-processing builds the frame-rate list from this value.
    host->setTicksPerSecond(240000);
    begin(picture(16, 16));
    auto list = [&](const char* identifier) {
        std::vector<std::string> out;
        for (const pr::ConstrainedValue& v : param(identifier).constrained)
            out.push_back(v.label);
        return out;
    };
    // Picks the member that goes with the type: timeValue for ticks, type 4, and intValue for the
    // rest.
    auto values = [&](const char* identifier) {
        std::vector<int64_t> out;
        for (const pr::ConstrainedValue& v : param(identifier).constrained)
            out.push_back(param(identifier).type == 4 ? v.value.timeValue : v.value.intValue);
        return out;
    };
    EXPECT_EQ(list("DPXBitDepth"), (std::vector<std::string>{"8", "10", "12", "16"}));
    EXPECT_EQ(values("DPXBitDepth"), (std::vector<int64_t>{8, 10, 12, 16}));
    EXPECT_EQ(list("DPXPacking"), (std::vector<std::string>{"Packed", "Fill Method A", "Fill Method B"}));
    EXPECT_EQ(values("DPXPacking"), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(list(ADBEVideoFieldType), (std::vector<std::string>{"Upper First", "Lower First", "None"}));
    EXPECT_EQ(values(ADBEVideoFieldType), (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(list(ADBEVideoFPS), (std::vector<std::string>{"10", "15", "23.976", "24", "25 (PAL)", "29.97 (NTSC)",
                                                             "30", "50", "59.94", "60"}));
    EXPECT_EQ(values(ADBEVideoFPS),
              (std::vector<int64_t>{24000, 16000, 10010, 10000, 9600, 8008, 8000, 4800, 4004, 4000}));
    EXPECT_EQ(list(ADBEVideoAspect),
              (std::vector<std::string>{"Square pixels (1.0)", "D1/DV NTSC (0.9091)", "D1/DV NTSC Widescreen 16:9 (1.2121)",
                                        "D1/DV PAL (1.0940)", "D1/DV PAL Widescreen 16:9 (1.4587)", "Anamorphic 2:1 (2.0)",
                                        "HD Anamorphic 1080 (1.3333)", "DVCPRO HD (1.5)"}));
    std::vector<std::pair<int32_t, int32_t>> ratios;
    for (const pr::ConstrainedValue& v : param(ADBEVideoAspect).constrained)
        ratios.emplace_back(v.value.ratioValue.numerator, v.value.ratioValue.denominator);
    // Numerator and denominator are compared apart, so 768/702 must stay unreduced; 128/117 is the
    // same ratio and would fail.
    EXPECT_EQ(ratios, (std::vector<std::pair<int32_t, int32_t>>{
                          {1, 1}, {10, 11}, {40, 33}, {768, 702}, {1024, 702}, {2, 1}, {4, 3}, {3, 2}}));
    // Post-processing again replaces the lists rather than adding to them.
    ASSERT_EQ(exportReturn_ErrNone, host->postProcessParams());
    EXPECT_EQ(param("DPXBitDepth").constrained.size(), 4u);
    EXPECT_EQ(param(ADBEVideoFPS).constrained.size(), 10u);
}

TEST_F(PremiereExport, PostProcessingRepairsSavedSizes) {
    begin(picture(16, 16));
    exParamValues v = param(ADBEVideoWidth).values;
    // The width is stored as saved settings would bring it. Post-processing must keep the 640 and
    // still supply the limits 16 and 8192.
    ASSERT_TRUE(host->storeParam(ADBEVideoWidth, pr::paramInt(640)));
    EXPECT_EQ(exportReturn_ErrNone, host->postProcessParams());
    v = param(ADBEVideoWidth).values;
    EXPECT_EQ(v.value.intValue, 640);
    EXPECT_EQ(v.rangeMin.intValue, 16);
    EXPECT_EQ(v.rangeMax.intValue, 8192);
}

TEST_F(PremiereExport, PackingOnlyFor10And12BitsFrameRateOnlyForSequences) {
    begin(picture(16, 16));
    // The order makes each step flip the state: packing starts enabled at 10 bits, then goes off
    // at 16, on at 12, off at 8 and on at 10. Two depths of one kind in a row would not show that
    // the flag is updated.
    const std::pair<int, bool> depths[] = {{16, true}, {12, false}, {8, true}, {10, false}};
    for (const auto& [depth, disabled] : depths) {
        set("DPXBitDepth", pr::paramInt(depth));
        EXPECT_EQ(param("DPXPacking").values.disabled != 0, disabled) << depth;
    }
    EXPECT_NE(param(ADBEVideoFPS).values.disabled, 0);
    set(ADBEStillSequence, pr::paramBool(true));
    EXPECT_EQ(param(ADBEVideoFPS).values.disabled, 0);
    set(ADBEStillSequence, pr::paramBool(false));
    EXPECT_NE(param(ADBEVideoFPS).values.disabled, 0);
    // Other changes touch neither.
    set(ADBEVideoAlpha, pr::paramBool(true));
    EXPECT_NE(param(ADBEVideoFPS).values.disabled, 0);
    EXPECT_EQ(param("DPXPacking").values.disabled, 0);
}

TEST_F(PremiereExport, SummaryLines) {
    host->setTicksPerSecond(240000);
    pr::SourceInfo source;
    // 10000 of 240000 ticks is 24 fps, a rate on the list, so its label can appear in the summary.
    source.frameTicks = 10000;
    begin(picture(1920, 1080, 8), source);
    set(ADBEStillSequence, pr::paramBool(true));
    pr::ParamSummary summary;
    ASSERT_EQ(exportReturn_ErrNone, host->paramSummary(&summary));
    EXPECT_EQ(summary.video, "1920x1080, 24 fps, No Alpha");
    EXPECT_EQ(summary.audio, "");
    EXPECT_EQ(summary.bitrate, "10-bit, Fill Method A");

    // Not on the list, so it is stored directly. The summary drops the rate instead of naming the
    // nearest one.
    ASSERT_TRUE(host->storeParam(ADBEVideoFPS, pr::paramTicks(20000)));  // 12 fps
    choose(12, 0, true, true);
    ASSERT_EQ(exportReturn_ErrNone, host->paramSummary(&summary));
    EXPECT_EQ(summary.video, "1920x1080, Alpha");
    EXPECT_EQ(summary.bitrate, "12-bit, Packed, Big Endian");
    set(ADBEStillSequence, pr::paramBool(false));
    ASSERT_EQ(exportReturn_ErrNone, host->paramSummary(&summary));
    EXPECT_EQ(summary.video, "1920x1080, Single Frame, Alpha");
    // Stored while 12 bits are in force, to show that a packing of 2 does not reach the line once
    // the depth is 8. The byte order from choose remains.
    ASSERT_TRUE(host->storeParam("DPXPacking", pr::paramInt(2)));
    set("DPXBitDepth", pr::paramInt(8));
    ASSERT_EQ(exportReturn_ErrNone, host->paramSummary(&summary));
    EXPECT_EQ(summary.bitrate, "8-bit, Big Endian");
}

TEST_F(PremiereExport, OutputSettingsAndStillSequence) {
    host->setTicksPerSecond(240000);
    pr::SourceInfo source;
    source.frameTicks = 10000;
    source.parNumerator = 4;
    source.parDenominator = 3;
    source.fieldType = prFieldsUpperFirst;
    begin(picture(2048, 1556, 8), source);
    exQueryOutputSettingsRec out{};
    ASSERT_EQ(exportReturn_ErrNone, host->queryOutputSettings(true, &out));
    EXPECT_EQ(out.outVideoWidth, 2048);
    EXPECT_EQ(out.outVideoHeight, 1556);
    // The rate is in ticks a frame, not frames a second: 240000 / 10000 = 24.
    EXPECT_EQ(out.outVideoFrameRate, 10000);
    EXPECT_EQ(out.outVideoAspectNum, 4);
    EXPECT_EQ(out.outVideoAspectDen, 3);
    EXPECT_EQ(out.outVideoFieldType, prFieldsUpperFirst);
    EXPECT_EQ(out.outBitratePerSecond, 2240640u);  // 286801920 bytes a second
    // Without video nothing is described. The record still held 2048 and 2240640 from the call
    // before, so the zeros show they were cleared.
    ASSERT_EQ(exportReturn_ErrNone, host->queryOutputSettings(false, &out));
    EXPECT_EQ(out.outBitratePerSecond, 0u);
    EXPECT_EQ(out.outVideoWidth, 0);

    exQueryStillSequenceRec still{};
    ASSERT_EQ(exportReturn_ErrNone, host->queryStillSequence(&still));
    EXPECT_EQ(still.outIsStillSequence, 0);
    EXPECT_EQ(still.outFrameRate, 10000);
    set(ADBEStillSequence, pr::paramBool(true));
    set(ADBEVideoFPS, pr::paramTicks(8008));
    ASSERT_EQ(exportReturn_ErrNone, host->queryStillSequence(&still));
    EXPECT_EQ(still.outIsStillSequence, 1);
    EXPECT_EQ(still.outFrameRate, 8008);
}

// ---- the files ----

// 1920 x 1080 at 24 fps, 10 bits, method A, little-endian, no alpha, at one hour.
TEST_F(PremiereExport, TheWorkedExample) {
    const kestrix::png::Image p = picture(1920, 1080);
    pr::SourceInfo source;
    // 254016000000 / 24 is 10584000000 ticks a frame without a remainder, so one hour falls
    // exactly on frame 86400, time code 01:00:00:00.
    source.frameTicks = kT / 24;
    begin(p, source);
    rate(kT / 24);
    pr::ExportedFile file;
    ASSERT_EQ(exportReturn_ErrNone, exportAt(3600 * kT, "hour.dpx", &file)) << joined(file.problems);
    const Written w = readBack(dir.file("hour.dpx"));
    ASSERT_TRUE(w.ok);
    // The DPX magic SDPX read in reverse: the file is little-endian.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.bytes.data()), 4), "XPDS");
    EXPECT_EQ(w.header.imageWidth(), 1920u);
    EXPECT_EQ(w.header.imageHeight(), 1080u);
    EXPECT_EQ(w.header.elementCount(), 1);
    EXPECT_EQ(w.header.elements[0].descriptor, 50);
    EXPECT_EQ(w.header.elements[0].bitDepth, 10);
    EXPECT_EQ(w.header.elements[0].packing, 1);
    EXPECT_EQ(w.header.elements[0].transfer, 3);
    EXPECT_EQ(w.header.elements[0].colorimetric, 3);
    EXPECT_EQ(w.header.frameRate, 24.0f);
    EXPECT_EQ(w.header.timeCodeText(), "01:00:00:00");
    EXPECT_EQ(w.header.interlaced, 0);
    EXPECT_EQ(std::string(w.header.creator), "Kestrix for Adobe Premiere Pro");
    // The header's name field holds 100 bytes and a longer path fills it without a terminator, so
    // both sides are cut there.
    EXPECT_EQ(std::string(w.header.fileName, strnlen(w.header.fileName, 100)), dir.file("hour.dpx").substr(0, 100));
    EXPECT_EQ(atDepth(w), expectedSamples(rendered(p, true, false), 10, false));
    ASSERT_EQ(file.renders.size(), 1u);
    EXPECT_EQ(file.renders[0].time, 3600 * kT);
}

TEST_F(PremiereExport, SamplesOfEveryDepthPackingOrderAndAlpha) {
    // The odd width gives rows that end inside a 32-bit word: 37 pixels of three 8-bit samples are
    // 111 bytes, one short of 112.
    const kestrix::png::Image p = picture(37, 19);
    begin(p);
    // 16 bits follows 12 bits with packing 2. choose leaves that 2 in the parameter, yet the
    // header must say 0.
    const std::pair<int, int> depths[] = {{8, 0}, {10, 0}, {10, 1}, {10, 2}, {12, 0}, {12, 1}, {12, 2}, {16, 0}};
    for (const auto& [depth, packing] : depths)
        for (const bool bigEndian : {false, true})
            for (const bool alpha : {false, true}) {
                SCOPED_TRACE(testing::Message() << depth << "-bit packing " << packing << (bigEndian ? " BE" : " LE")
                                                << (alpha ? " alpha" : ""));
                choose(depth, packing, bigEndian, alpha);
                pr::ExportedFile file;
                ASSERT_EQ(exportReturn_ErrNone, exportAt(0, "frame.dpx", &file)) << joined(file.problems);
                const Written w = readBack(dir.file("frame.dpx"));
                ASSERT_TRUE(w.ok);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.bytes.data()), 4), bigEndian ? "SDPX" : "XPDS");
                EXPECT_EQ(w.header.elements[0].descriptor, alpha ? 51 : 50);
                EXPECT_EQ(w.header.elements[0].bitDepth, depth);
                EXPECT_EQ(w.header.elements[0].packing, packing);
                // Each round writes the same name, so a shorter file must also replace a longer
                // one; old bytes left at the end would make the sizes differ.
                EXPECT_EQ(w.header.fileSize, w.bytes.size());
                ASSERT_EQ(file.renders.size(), 1u);
                // More than 8 bits asks for the 16-bit format, so no precision is lost before the
                // cut to the file's depth; 8 bits asks for the 8-bit one.
                EXPECT_EQ(file.renders[0].pixelFormats, std::vector<PrPixelFormat>{depth > 8 ? k16 : k8});
                // Without an alpha channel the transparency cannot be stored, so the host is asked
                // to composite on black first.
                EXPECT_EQ(file.renders[0].compositeOnBlack, !alpha);
                EXPECT_EQ(atDepth(w), expectedSamples(rendered(p, depth > 8, alpha), depth, alpha));
            }
}

TEST_F(PremiereExport, PackingIsZeroAt8And16Bits) {
    begin(picture(16, 16));
    set("DPXBitDepth", pr::paramInt(10));
    set("DPXPacking", pr::paramInt(2));
    for (const int depth : {8, 16}) {
        set("DPXBitDepth", pr::paramInt(depth));
        ASSERT_EQ(exportReturn_ErrNone, exportAt(0, "p.dpx"));
        const Written w = readBack(dir.file("p.dpx"));
        EXPECT_EQ(w.header.elements[0].packing, 0) << depth;
    }
}

// B 0, G 16384, R 32768, A 16385 in the host's range become R 65535, G 32768,
// B 0, A 32769.
TEST_F(PremiereExport, SixteenBitValuesBackToTheFullRange) {
    kestrix::png::Image p;
    p.reset(16, 16, 4, 16);
    for (size_t i = 0; i < 256; ++i) {
        p.setSample(4 * i + 0, 65535);  // R: 32768 in the frame
        p.setSample(4 * i + 1, 32768);  // G: 16384
        p.setSample(4 * i + 2, 0);      // B: 0
        p.setSample(4 * i + 3, 32769);  // A: 16385
    }
    begin(p);
    choose(16, 0, false, true);
    ASSERT_EQ(exportReturn_ErrNone, exportAt(0, "values.dpx"));
    const Written w = readBack(dir.file("values.dpx"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(std::vector<uint16_t>(w.samples.begin(), w.samples.begin() + 4),
              (std::vector<uint16_t>{65535, 32768, 0, 32769}));
}

// DPX row 0 comes from the host frame's last memory row: the picture's top.
TEST_F(PremiereExport, RowsFromTheTopOfThePicture) {
    kestrix::png::Image p;
    p.reset(16, 16, 3, 8);
    // Row y has red y x 10, from 0 to 150. An upside-down file would begin with 150.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) p.setSample((size_t(y) * 16 + x) * 3, uint16_t(y * 10));
    begin(p);
    choose(8, 0, false, false);
    ASSERT_EQ(exportReturn_ErrNone, exportAt(0, "rows.dpx"));
    const Written w = readBack(dir.file("rows.dpx"));
    ASSERT_TRUE(w.ok);
    // The first sample of the row's first pixel, which is red: 16 pixels of three samples make 48
    // a row.
    for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(w.samples[size_t(y) * 16 * 3], y * 10) << y;
}

TEST_F(PremiereExport, InterlaceFlagAndRenderParameters) {
    // The rendered frame reports 40/33 while the settings say 1024/702, so the checks below can
    // tell which ratio goes where: the settings' into the request, the frame's into the header.
    host->setRenderedPixelAspect(std::make_pair(40u, 33u));
    pr::SourceInfo source;
    source.parNumerator = 1024;
    source.parDenominator = 702;
    begin(picture(20, 16), source);
    // Both field orders set the same flag, which does not tell upper first from lower first.
    const std::pair<int32_t, uint8_t> fields[] = {{prFieldsNone, 0}, {prFieldsUpperFirst, 1}, {prFieldsLowerFirst, 1}};
    for (const auto& [field, interlaced] : fields) {
        set(ADBEVideoFieldType, pr::paramInt(field));
        for (const bool best : {false, true}) {
            pr::ExportedFile file;
            pr::ExportCallOptions options;
            options.maximumRenderQuality = best;
            ASSERT_EQ(exportReturn_ErrNone, exportAt(0, "f.dpx", &file, options));
            const Written w = readBack(dir.file("f.dpx"));
            EXPECT_EQ(w.header.interlaced, interlaced) << field;
            EXPECT_EQ(w.header.pixelAspectRatio[0], 40u);  // the rendered frame's
            EXPECT_EQ(w.header.pixelAspectRatio[1], 33u);
            ASSERT_EQ(file.renders.size(), 1u);
            const pr::RenderRequest& r = file.renders[0];
            EXPECT_EQ(r.width, 20);
            EXPECT_EQ(r.height, 16);
            EXPECT_EQ(r.parNumerator, 1024u);
            EXPECT_EQ(r.parDenominator, 702u);
            EXPECT_EQ(r.fieldType, field);
            EXPECT_EQ(r.renderQuality, best ? 4 : 3);
            EXPECT_EQ(r.deinterlaceQuality, r.renderQuality);
            EXPECT_FALSE(r.deinterlace);
            EXPECT_EQ(r.cacheFlags, 0);
        }
    }
}

// ---- frame rate and time code ----

TEST_F(PremiereExport, TimeCodesOfTheRecognisedRates) {
    begin(picture(16, 16));
    // Drop frame skips the numbers 00 and 01 at the start of a minute, except each tenth. At
    // 29.97, frame 1800 is therefore 00:01:00;02, ten minutes are 18000 - 9 x 2 = 17982 frames,
    // and a day is 144 x 17982 = 2589408, which makes 2589407 its last frame. At 59.94 four
    // numbers are skipped and a day has twice as many frames.
    const struct {
        PrTime frameTicks;
        uint64_t frame;
        const char* timeCode;
        float rate;
    } cases[] = {
        {kT / 30000 * 1001, 1800, "00:01:00:02", 30000.0f / 1001.0f},  // drop frame: the flag, read back with ';'
        {kT / 30000 * 1001, 17982, "00:10:00:00", 30000.0f / 1001.0f},
        {kT / 30000 * 1001, 2589407, "23:59:59:29", 30000.0f / 1001.0f},
        {kT / 60000 * 1001, 5178795, "23:59:59:39", 60000.0f / 1001.0f},
        {kT / 24000 * 1001, 86400 * 24 - 1, "23:59:59:23", 24000.0f / 1001.0f},
        {kT / 25, 25 * 86399 + 24, "23:59:59:24", 25.0f},
        {kT / 60, 0, "00:00:00:00", 60.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeCode);
        rate(c.frameTicks);
        // A whole number of frame lengths, so the time is the exact start of the frame and no
        // rounding can move it.
        ASSERT_EQ(exportReturn_ErrNone, exportAt(PrTime(c.frame) * c.frameTicks, "tc.dpx"));
        const Written w = readBack(dir.file("tc.dpx"));
        // Picks out 29.97 and 59.94, leaving out 30, 60 and 23.976, which count without drops.
        const bool drop = (c.rate < 30.0f && c.rate > 29.0f) || (c.rate < 60.0f && c.rate > 59.0f);
        std::string expected = c.timeCode;
        // Index 8 is the separator before the frame number in HH:MM:SS:FF.
        if (drop) expected[8] = ';';
        EXPECT_EQ(w.header.timeCodeText(), expected);
        EXPECT_EQ(w.header.frameRate, c.rate);
    }
}

// 40 frames and more share their bits with the time code's flags: at 50 and
// 60 a second those frames get the rate but no time code.
TEST_F(PremiereExport, NoTimeCodeThatWouldReadAsAnother) {
    begin(picture(16, 16));
    // The time code holds decimal digits in four bits each, but the tens of frames may use just
    // two of theirs: 45 is 0x45, whose 0x40 lies outside them. Frame 5178815 is the last of the
    // day, 20 after the ;39 that still fits in the test above.
    const struct {
        PrTime frameTicks;
        uint64_t frame;
        float rate;
    } cases[] = {
        {kT / 60000 * 1001, 5178815, 60000.0f / 1001.0f},  // 23:59:59;59
        {kT / 60, 45, 60.0f},                              // 00:00:00:45
        {kT / 50, 49, 50.0f},                              // 00:00:00:49
    };
    for (const auto& c : cases) {
        rate(c.frameTicks);
        ASSERT_EQ(exportReturn_ErrNone, exportAt(PrTime(c.frame) * c.frameTicks, "tc.dpx"));
        const Written w = readBack(dir.file("tc.dpx"));
        // All bits set is how DPX marks a field as undefined, while the rate beside it is still
        // written.
        EXPECT_EQ(w.header.timeCode, 0xFFFFFFFFu) << c.frame;
        EXPECT_EQ(w.header.frameRate, c.rate);
    }
}

TEST_F(PremiereExport, NoRateNoTimeCodeForOtherRates) {
    begin(picture(16, 16));
    rate(kT / 12);
    ASSERT_EQ(exportReturn_ErrNone, exportAt(5 * kT, "twelve.dpx"));
    const Written w = readBack(dir.file("twelve.dpx"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.header.timeCode, 0xFFFFFFFFu);
    // An undefined DPX float has all bits set, which is a NaN, and a NaN equals nothing, so it is
    // tested by kind.
    EXPECT_TRUE(std::isnan(w.header.frameRate));
}

// ---- failures ----

TEST_F(PremiereExport, RenderFailuresWriteNothing) {
    begin(picture(16, 16));
    // An aborted render has a result of its own, and the other failures here become an I/O error.
    // That includes a call that succeeds but delivers a frame in another format than requested,
    // whose bytes would be misread.
    const struct {
        pr::RenderFaults faults;
        prMALError result;
    } cases[] = {
        {{suiteError_RenderAborted, false, 0}, prMALError(0x00030001)},
        {{suiteError_Fail, false, 0}, exportReturn_ErrIO},
        {{suiteError_NoError, true, 0}, exportReturn_ErrIO},
        {{suiteError_NoError, false, k16}, exportReturn_ErrIO},  // a 16-bit frame for the 8-bit request
    };
    set("DPXBitDepth", pr::paramInt(8));
    for (const auto& c : cases) {
        host->faults().render = c.faults;
        pr::ExportedFile file;
        EXPECT_EQ(c.result, exportAt(0, "fail.dpx", &file)) << c.faults.result;
        // The file is opened after the frame has been accepted, so a failed render leaves neither
        // an empty file nor a truncated older one.
        EXPECT_EQ(file.file.opens, 0);
        EXPECT_EQ(file.file.bytesWritten, 0);
        EXPECT_TRUE(file.problems.empty()) << joined(file.problems);
    }
    host->faults().render = {};
    // The reverse mismatch: an 8-bit frame for a request of 16 bits, half the bytes the exporter
    // would read.
    host->faults().render.pixelFormat = k8;
    set("DPXBitDepth", pr::paramInt(16));
    EXPECT_EQ(exportReturn_ErrIO, exportAt(0, "fail.dpx"));
    host->faults().render = {};
    // The same instance exports again once the fault is gone, so the failures before it have not
    // spoiled it.
    EXPECT_EQ(exportReturn_ErrNone, exportAt(0, "fine.dpx"));
}

TEST_F(PremiereExport, FileAndMemoryFailures) {
    begin(picture(16, 16));
    host->faults().failExportFileOpen = true;
    EXPECT_EQ(exportReturn_ErrIO, exportAt(0, "closed.dpx"));
    host->faults().failExportFileOpen = false;
    // The header takes 2048 bytes and the image 16 x 16 x 3 samples at 10 bits, three to a 4-byte
    // word, 1024 more. The four sizes stop the write at once, inside the header, right after it
    // and 52 bytes into the image.
    for (const int64_t space : {int64_t(0), int64_t(100), int64_t(2048), int64_t(2100)}) {
        host->faults().diskSpace = space;
        EXPECT_EQ(exportReturn_ErrIO, exportAt(0, "full.dpx")) << space;
    }
    host->faults().diskSpace = -1;
    host->memory().refuseAfter(1);  // the rendered frame, then the sample buffer
    pr::ExportedFile file;
    EXPECT_EQ(exportReturn_ErrMemory, exportAt(0, "memory.dpx", &file));
    EXPECT_EQ(file.file.bytesWritten, 2048);  // the header stays
    host->memory().clearRefusals();
    pr::ExportCallOptions audioOnly;
    audioOnly.exportVideo = false;
    EXPECT_EQ(exportReturn_ErrNone, exportAt(0, "audio.dpx", &file, audioOnly));
    EXPECT_TRUE(file.renders.empty());
    EXPECT_EQ(file.file.opens, 0);
}

TEST_F(PremiereExport, SettingsTheWriterCannotMakeAreRefused) {
    begin(picture(16, 16));
    const std::pair<const char*, int32_t> bad[] = {{"DPXBitDepth", 9}, {"DPXBitDepth", 32}, {"DPXPacking", 3}};
    set("DPXBitDepth", pr::paramInt(10));
    for (const auto& [identifier, value] : bad) {
        // Put back after the case, so that each export has a single bad setting. Packing 3 needs
        // the depth of 10 restored, because at 8 or 16 bits packing is ignored.
        const exOneParamValueRec before = param(identifier).values.value;
        ASSERT_TRUE(host->storeParam(identifier, pr::paramInt(value)));
        pr::ExportedFile file;
        EXPECT_EQ(exportReturn_ErrIO, exportAt(0, "bad.dpx", &file)) << identifier << " " << value;
        EXPECT_TRUE(file.renders.empty());
        ASSERT_TRUE(host->storeParam(identifier, before));
    }
}

// A still sequence of numbered files, as the application runs it.
TEST_F(PremiereExport, AWholeSequence) {
    const std::string png = dir.file("picture.png");
    std::string error;
    ASSERT_TRUE(kestrix::png::write(png, picture(24, 16), &error)) << error;
    pr::ExportJob job;
    job.pictures = {png};
    job.settings = {{ADBEStillSequence, pr::paramBool(true)}, {ADBEVideoFPS, pr::paramTicks(kT / 25)}};
    // The four marks take the frame's number, which gives each frame a file of its own.
    job.output = dir.file("seq_####.dpx");
    // One hour at 25 fps is a whole number of frames, 90000, so the three files get the time codes
    // 01:00:00:00 to 01:00:00:02.
    job.startTime = 3600 * kT;
    job.frameCount = 3;
    // No call of begin: exportFrames takes the job from start-up to the written files.
    const pr::ExportReport report = host->exportFrames(job);
    EXPECT_TRUE(report.exported) << joined(report.problems);
    ASSERT_EQ(report.files.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Written w = readBack(report.files[i].path);
        ASSERT_TRUE(w.ok) << report.files[i].path;
        EXPECT_EQ(w.header.timeCodeText(), "01:00:00:0" + std::to_string(i));
    }
}

}  // namespace
