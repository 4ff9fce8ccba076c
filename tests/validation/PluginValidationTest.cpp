// The built VST3, loaded through the framework's hosting, put through what the strictest public
// plug-in validators check at their highest level: description, parameters, state, processing at
// every common rate and block size, re-preparation, layouts, and concurrent use from the threads a
// host really has. Each structural case is driven through the parameters, so every processing mode
// and oversampling factor goes through the same checks.
#include <gtest/gtest.h>

#include "hosting/PluginLoader.h"
#include "ValidationSupport.h"

#include <set>

using namespace validation;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr float kCeilingDb = 24.0f;

juce::MemoryBlock saveState(juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

void expectCleanOutput(const soak::OutputCheck& check, bool checkCeiling = true)
{
    EXPECT_TRUE(check.finite);
    EXPECT_EQ(check.subnormals, 0);
    if (checkCeiling)
    {
        EXPECT_LT(check.peakDb(), kCeilingDb);
    }
}

void expectTransparentWithItsLatency(juce::AudioProcessor& p, int blockSize)
{
    const auto latency = settleAndMeasureLatency(p, blockSize);
    EXPECT_GT(latency.measured.correlation, 0.99);
    EXPECT_EQ(latency.measured.lag, latency.reported);
}

/** Sets every own parameter to a random normalised value, or to 0 or 1 when `extremes`. */
void randomise(juce::AudioProcessor& p, juce::Random& random, bool extremes)
{
    for (auto* prm : ownParameters(p))
        prm->setValueNotifyingHost(extremes ? (random.nextBool() ? 1.0f : 0.0f) : random.nextFloat());
}

/** One block lets the hosted plug-in take the parameter changes queued for its audio callback. */
void runBlock(juce::AudioProcessor& p, int samples = kBlock)
{
    juce::AudioBuffer<float> buffer(hostBufferChannels(p), samples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}
} // namespace

TEST(Validation, PluginDescribesItself)
{
    auto p = loadVst3(kRate, kBlock);
    ASSERT_NE(p, nullptr);
    const auto* instance = dynamic_cast<juce::AudioPluginInstance*>(p.get());
    ASSERT_NE(instance, nullptr);
    const auto description = instance->getPluginDescription();
    EXPECT_EQ(description.name, "KELVO EQ");
    EXPECT_EQ(description.manufacturerName, "KELVO Audio");
    EXPECT_EQ(description.pluginFormatName, "VST3");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_TRUE(description.category.contains("EQ")) << description.category;
    EXPECT_EQ(description.version, "0.1.0");

    EXPECT_EQ(p->getName(), "KELVO EQ");
    EXPECT_FALSE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_FALSE(p->isMidiEffect());
    EXPECT_TRUE(p->hasEditor());
    EXPECT_EQ(p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ(p->getLatencySamples(), 0);
    // One unnamed program; the VST3 wrapper publishes no program list for a single program.
    EXPECT_LE(p->getNumPrograms(), 1);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    p->setCurrentProgram(0);
    EXPECT_EQ(p->getCurrentProgram(), 0);

    ASSERT_EQ(p->getBusCount(true), 2);
    ASSERT_EQ(p->getBusCount(false), 1);
    EXPECT_EQ(p->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p->getBus(true, 1)->getName(), "Sidechain");
    EXPECT_EQ(p->getBus(true, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

// Names unique and non-empty, values and defaults normalised, text for any value, and the text of a
// switch or choice reads back to the same value.
TEST(Validation, ParametersDescribeThemselves)
{
    auto p = loadVst3(kRate, kBlock);
    ASSERT_NE(p, nullptr);
    const auto own = ownParameters(*p);
    EXPECT_EQ(own.size(), 349u);

    std::set<juce::String> names;
    int discrete = 0;
    for (auto* prm : own)
    {
        const auto name = prm->getName(100);
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.isNotEmpty());
        EXPECT_TRUE(names.insert(name).second) << "duplicate name";
        EXPECT_TRUE(prm->isAutomatable());
        EXPECT_GE(prm->getValue(), 0.0f);
        EXPECT_LE(prm->getValue(), 1.0f);
        EXPECT_GE(prm->getDefaultValue(), 0.0f);
        EXPECT_LE(prm->getDefaultValue(), 1.0f);
        EXPECT_NEAR(prm->getValue(), prm->getDefaultValue(), 1e-6f) << "fresh instance away from its default";
        for (float v : {0.0f, 0.25f, 0.5f, 1.0f})
            EXPECT_TRUE(prm->getText(v, 64).isNotEmpty()) << v;

        const int steps = prm->getNumSteps();
        if (steps >= 2 && steps <= 8)
        {
            ++discrete;
            for (int i = 0; i < steps; ++i)
            {
                const float v = soak::choiceValue(i, steps);
                EXPECT_NEAR(prm->getValueForText(prm->getText(v, 64)), v, 1e-4f) << prm->getText(v, 64);
            }
        }
    }
    // 24 bands with on, type, slope, solo, channel, dynamic and sidechain switches, plus the globals.
    EXPECT_GE(discrete, 24 * 7);
}

// Loading, using and unloading repeatedly, and two instances side by side that do not affect each other.
TEST(Validation, InstancesOpenCloseAndStayIndependent)
{
    for (int round = 0; round < 3; ++round)
    {
        auto p = loadVst3(kRate, kBlock);
        ASSERT_NE(p, nullptr);
        Programme programme(round);
        expectCleanOutput(processFor(*p, 0.05, kBlock, programme));
    }

    auto changed = loadVst3(kRate, kBlock);
    auto untouched = loadVst3(kRate, kBlock);
    ASSERT_TRUE(changed != nullptr && untouched != nullptr);
    const auto fresh = saveState(*untouched);
    applyBusySetting(*changed);
    set(*changed, "Polarity Flip", 1.0f);
    runBlock(*changed);
    runBlock(*untouched);
    EXPECT_NE(saveState(*changed), fresh);
    EXPECT_EQ(saveState(*untouched), fresh);
    expectTransparentWithItsLatency(*untouched, kBlock);
}

// A saved state restores every value, and saving the restored instance gives the same bytes.
TEST(Validation, RestoredStateSavesByteIdentical)
{
    struct Case
    {
        const char* name;
        int seed;
        bool extremes;
    };
    const Case cases[] = {
        {"defaults", -1, false}, {"random", 1, false}, {"random 2", 2, false}, {"extremes", 3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto source = loadVst3(kRate, kBlock);
        auto target = loadVst3(kRate, kBlock);
        ASSERT_TRUE(source != nullptr && target != nullptr);
        if (c.seed >= 0)
        {
            juce::Random random(c.seed);
            randomise(*source, random, c.extremes);
        }
        runBlock(*source);
        soak::pumpMessages(20);
        const auto saved = saveState(*source);
        EXPECT_EQ(saveState(*source), saved) << "saving twice differs";

        target->setStateInformation(saved.getData(), (int)saved.getSize());
        runBlock(*target);
        soak::pumpMessages(20);
        EXPECT_EQ(saveState(*target), saved);

        // The host sees the restored values too. (The source's host-side values are the raw ones we
        // set, before the plug-in snapped them to steps and choices, so they are not compared.)
        int awayFromDefault = 0;
        for (auto* prm : ownParameters(*target))
            awayFromDefault += std::abs(prm->getValue() - prm->getDefaultValue()) > 1e-6f;
        if (c.seed < 0)
            EXPECT_EQ(awayFromDefault, 0);
        else
            EXPECT_GT(awayFromDefault, 250);

        // And back to the defaults from a fresh instance's state.
        auto fresh = loadVst3(kRate, kBlock);
        ASSERT_NE(fresh, nullptr);
        const auto defaults = saveState(*fresh);
        target->setStateInformation(defaults.getData(), (int)defaults.getSize());
        runBlock(*target);
        EXPECT_EQ(saveState(*target), defaults);
    }
}

// Every common rate with every block size from a single sample up; each case also rotates through the
// processing modes and oversampling factors. Noise, then silence, so decaying filters would show
// subnormals.
TEST(Validation, ProcessesAtEveryRateAndBlockSize)
{
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    const int blocks[] = {1, 7, 64, 512, 1024, 4096};
    int index = 0;
    for (double rate : rates)
    {
        auto p = loadVst3(rate, 512, 2, 2);
        ASSERT_NE(p, nullptr);
        applyBusySetting(*p);
        for (int block : blocks)
        {
            const Structure structure{index % 3, index % 4, index % 5 == 0, index % 3};
            ++index;
            SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(block) + ", " +
                         describe(structure));
            p->releaseResources();
            p->prepareToPlay(rate, block);
            setStructure(*p, structure);
            Programme programme(index);
            const double seconds = juce::jmax(0.3, 8.0 * block / rate);
            expectCleanOutput(processFor(*p, seconds, block, programme, seconds / 3.0));
        }

        // Block sizes changing call by call, anywhere from 1 sample to the announced maximum.
        SCOPED_TRACE(juce::String(rate) + " Hz, varying block sizes");
        p->prepareToPlay(rate, 1024);
        juce::Random sizes((juce::int64)rate);
        AudioThread audio(*p, 1024, 5, [&](int) { return 1 + sizes.nextInt(1024); });
        soak::pumpMessages(400);
        audio.stop();
        EXPECT_GT(audio.blocks(), 20);
        expectCleanOutput(audio.output());
    }
}

// Hosts prepare again whenever the rate or block size changes, and release between sessions; the
// plug-in must come back transparent with a truthful latency every time.
TEST(Validation, ReprepareAndReleaseCycles)
{
    struct Step
    {
        double rate;
        int block;
        int mainChannels;
        bool release;
    };
    const Step steps[] = {{48000.0, 512, 2, false},  {96000.0, 64, 2, false}, {44100.0, 4096, 2, true},
                          {192000.0, 1024, 1, true}, {48000.0, 7, 1, false},  {44100.0, 256, 2, true},
                          {48000.0, 512, 2, false}};
    auto p = loadVst3(48000.0, 512);
    ASSERT_NE(p, nullptr);
    int index = 0;
    for (const auto& step : steps)
    {
        const Structure structure{index % 3, (index / 3) % 4, index % 2 == 1};
        ++index;
        SCOPED_TRACE(juce::String(step.rate) + " Hz, block " + juce::String(step.block) + ", " +
                     juce::String(step.mainChannels) + " ch, " + describe(structure));
        if (step.release)
        {
            p->releaseResources();
            juce::String error;
            ASSERT_TRUE(applyLayout(*p, step.mainChannels, 0, error)) << error;
        }
        p->prepareToPlay(step.rate, step.block);
        setStructure(*p, structure);
        expectTransparentWithItsLatency(*p, step.block);
        applyBusySetting(*p);
        Programme programme(index);
        expectCleanOutput(processFor(*p, 0.2, step.block, programme, 0.05));
    }
}

// Some hosts hand over a larger block than they announced; the processor must still process it
// cleanly. This runs on the linked processor: VST3 forbids a host to exceed the announced maximum, and
// the framework's VST3 wrapper (JUCE 7.0.5) writes past its own scratch buffers when one does, before
// the processor is reached.
TEST(Validation, HostBlockLargerThanAnnounced)
{
    for (const auto& structure :
         {Structure{0, 0, false}, Structure{0, 2, true}, Structure{1, 1, false}, Structure{2, 3, false}})
    {
        SCOPED_TRACE(describe(structure));
        auto p = loadProcessor({}, kRate, 256).processor;
        ASSERT_NE(p, nullptr);
        juce::String error;
        ASSERT_TRUE(applyLayout(*p, 2, 2, error)) << error;
        p->prepareToPlay(kRate, 256);
        setStructure(*p, structure);
        soak::pumpMessages(50);
        applyBusySetting(*p);
        for (int block : {512, 1024, 4096})
        {
            SCOPED_TRACE(block);
            Programme programme(block);
            expectCleanOutput(processFor(*p, 0.2, block, programme, 0.05));
        }
    }
}

// Mono and stereo, each with no, a mono and a stereo sidechain. Where there is a sidechain it must reach
// the bands that follow it: a loud sidechain pulls them down, so the output differs from a silent one.
TEST(Validation, MonoAndStereoWithAndWithoutSidechain)
{
    for (int mainChannels : {1, 2})
        for (int sidechainChannels : {0, 1, 2})
        {
            SCOPED_TRACE(juce::String(mainChannels) + " ch, sidechain " + juce::String(sidechainChannels));
            auto p = loadVst3(kRate, kBlock, mainChannels, sidechainChannels);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->getMainBusNumInputChannels(), mainChannels);
            EXPECT_EQ(p->getMainBusNumOutputChannels(), mainChannels);
            EXPECT_EQ(p->getChannelCountOfBus(true, 1), sidechainChannels);
            applyBusySetting(*p);
            Programme programme(sidechainChannels);
            expectCleanOutput(processFor(*p, 0.5, kBlock, programme, 0.1));

            if (sidechainChannels > 0)
            {
                // The same main signal twice, once with the sidechain silent and once loud.
                const auto render = [&](float sidechainLevel)
                {
                    p->reset();
                    juce::AudioBuffer<float> buffer(hostBufferChannels(*p), kBlock);
                    juce::MidiBuffer midi;
                    juce::Random random(3);
                    float energy = 0.0f;
                    for (int b = 0; b < 40; ++b)
                    {
                        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                            for (int i = 0; i < kBlock; ++i)
                                buffer.setSample(ch, i,
                                                 (ch < mainChannels ? 0.3f : sidechainLevel) *
                                                     (2.0f * random.nextFloat() - 1.0f));
                        p->processBlock(buffer, midi);
                        if (b >= 20)
                            energy += buffer.getRMSLevel(0, 0, kBlock);
                    }
                    return energy;
                };
                const float quiet = render(0.0f);
                const float keyed = render(0.9f);
                EXPECT_LT(keyed, 0.98f * quiet) << "the sidechain does not reach the dynamic bands";
            }
        }

    // What the plug-in cannot do it refuses, and the default layout can be restored afterwards.
    auto p = loadVst3(kRate, kBlock);
    ASSERT_NE(p, nullptr);
    const auto defaults = p->getBusesLayout();
    auto layout = defaults;
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(p->checkBusesLayoutSupported(layout)) << "stereo in, mono out";
    layout = defaults;
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::create5point1();
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE(p->checkBusesLayoutSupported(layout)) << "5.1";
    EXPECT_TRUE(p->setBusesLayout(defaults));
    p->prepareToPlay(kRate, kBlock);
    EXPECT_EQ(p->getBusesLayout(), defaults);
}

// The message thread throws random and extreme values at every parameter while audio runs on its own
// thread; afterwards a flat curve must be transparent again.
TEST(Validation, ParameterFuzzWhileAudioRuns)
{
    auto p = loadVst3(kRate, 256, 2, 2);
    ASSERT_NE(p, nullptr);
    juce::Random random(11);
    {
        AudioThread audio(*p, 256, 1);
        for (int round = 0; round < 24; ++round)
        {
            randomise(*p, random, round % 3 == 2);
            // The host's own bypass switch too, which the plug-in leaves to the framework.
            if (auto* hostBypass = p->getBypassParameter())
                hostBypass->setValueNotifyingHost(round % 4 == 3 ? 1.0f : 0.0f);
            soak::pumpMessages(25);
        }
        audio.stop();
        EXPECT_GT(audio.blocks(), 50);
        // Random extremes can ask for +50 dB or more, so only finiteness is checked here.
        expectCleanOutput(audio.output(), false);
    }
    if (auto* hostBypass = p->getBypassParameter())
        hostBypass->setValueNotifyingHost(0.0f);
    setStructure(*p, Structure{});
    expectTransparentWithItsLatency(*p, 256);
}

// Each parameter in turn swept from one end of its range to the other and back at block rate, as
// host automation does, with the mix setting underneath.
TEST(Validation, AutomationRampsOfEveryParameter)
{
    constexpr int kRampBlock = 64, kRampSteps = 8;
    auto p = loadVst3(kRate, kRampBlock, 2, 2);
    ASSERT_NE(p, nullptr);
    applyBusySetting(*p);
    soak::pumpMessages(20);
    const auto baseline = saveState(*p);

    const int mainChannels = 2;
    juce::AudioBuffer<float> buffer(hostBufferChannels(*p), kRampBlock);
    juce::MidiBuffer midi;
    Programme programme(8);
    soak::OutputCheck check;
    for (auto* prm : ownParameters(*p))
    {
        const float start = prm->getValue();
        for (int s = 0; s <= 2 * kRampSteps; ++s)
        {
            const float phase = (float)s / kRampSteps;
            prm->setValueNotifyingHost(phase <= 1.0f ? phase : 2.0f - phase);
            programme.fill(buffer, mainChannels, kRampBlock, 0.1f);
            p->processBlock(buffer, midi);
            check.scan(buffer, mainChannels, kRampBlock);
        }
        prm->setValueNotifyingHost(start);
        soak::pumpMessages(0);
    }
    // A single band or trim at its extreme on top of the mix stays far from the ceiling with a -20 dBFS
    // input.
    expectCleanOutput(check);
    runBlock(*p, kRampBlock);
    soak::pumpMessages(20);
    EXPECT_EQ(saveState(*p), baseline) << "returning every parameter must give back the same state";
}

// A host restoring a project on a background thread while the audio thread runs.
TEST(Validation, StateSetFromABackgroundThreadWhileAudioRuns)
{
    auto p = loadVst3(kRate, kBlock, 2, 2);
    ASSERT_NE(p, nullptr);
    juce::MemoryBlock states[2];
    {
        auto other = loadVst3(kRate, kBlock);
        ASSERT_NE(other, nullptr);
        applyBusySetting(*other);
        setStructure(*other, Structure{0, 1, true, 2});
        runBlock(*other);
        states[0] = saveState(*other);
        juce::Random random(4);
        randomise(*other, random, false);
        setStructure(*other, Structure{2, 2, false, 0});
        runBlock(*other);
        states[1] = saveState(*other);
    }

    {
        AudioThread audio(*p, kBlock, 2);
        std::atomic<bool> done{false};
        std::thread loader(
            [&]
            {
                for (int i = 0; i < 31; ++i)
                {
                    p->setStateInformation(states[i % 2].getData(), (int)states[i % 2].getSize());
                    std::this_thread::sleep_for(std::chrono::milliseconds(7));
                }
                done = true;
            });
        while (!done)
            soak::pumpMessages(5);
        loader.join();
        soak::pumpMessages(100);
        audio.stop();
        EXPECT_GT(audio.blocks(), 20);
        expectCleanOutput(audio.output(), false);
    }
    runBlock(*p);
    soak::pumpMessages(20);
    EXPECT_EQ(saveState(*p), states[0]) << "the last state set is the one kept";
}

class EveryStructure : public ::testing::TestWithParam<Structure>
{
};

// Every processing mode at every oversampling factor, with and without Phase Fix: the reported latency
// is the measured one on a flat curve, and a working mix with dynamic and sidechain bands runs cleanly.
TEST_P(EveryStructure, ReportsItsTrueLatencyAndProcessesCleanly)
{
    const auto structure = GetParam();
    auto p = loadVst3(kRate, kBlock, 2, 2);
    ASSERT_NE(p, nullptr);
    setStructure(*p, structure);
    expectTransparentWithItsLatency(*p, kBlock);

    applyBusySetting(*p);
    Programme programme(structure.procMode * 10 + structure.osMode);
    expectCleanOutput(processFor(*p, 0.5, kBlock, programme, 0.1));
}

INSTANTIATE_TEST_SUITE_P(Validation, EveryStructure, ::testing::ValuesIn(everyStructure()), testName);
