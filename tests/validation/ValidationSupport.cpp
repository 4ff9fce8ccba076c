#include "ValidationSupport.h"

#include "hosting/PluginLoader.h"

#include <gtest/gtest.h>

namespace validation
{
std::unique_ptr<juce::AudioProcessor> loadVst3(double sampleRate, int blockSize, int mainChannels,
                                               int sidechainChannels)
{
    auto loaded = loadProcessor(KELVO_VST3_BUNDLE, sampleRate, blockSize);
    EXPECT_NE(loaded.processor, nullptr) << loaded.error;
    if (loaded.processor == nullptr)
        return nullptr;
    juce::String error;
    EXPECT_TRUE(applyLayout(*loaded.processor, mainChannels, sidechainChannels, error)) << error;
    loaded.processor->prepareToPlay(sampleRate, blockSize);
    return std::move(loaded.processor);
}

std::vector<juce::AudioProcessorParameter*> ownParameters(juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* p : processor.getParameters())
        if (p != processor.getBypassParameter())
            own.push_back(p);
    return own;
}

juce::AudioProcessorParameter& parameter(juce::AudioProcessor& processor, const juce::String& name)
{
    auto* p = soak::findParameter(processor, name);
    if (p == nullptr)
    {
        ADD_FAILURE() << "no parameter named " << name;
        // The failure is recorded; hand back a detached parameter so the caller can carry on safely.
        static juce::AudioParameterFloat detached(juce::ParameterID{"missing", 1}, "missing", 0.0f, 1.0f, 0.0f);
        return detached;
    }
    return *p;
}

void set(juce::AudioProcessor& processor, const juce::String& name, float normalised)
{
    parameter(processor, name).setValueNotifyingHost(normalised);
}

void setStructure(juce::AudioProcessor& processor, const Structure& s)
{
    set(processor, "Processing Mode", soak::choiceValue(s.procMode, 3));
    set(processor, "Oversampling", soak::choiceValue(s.osMode, 4));
    set(processor, "Phase Fix", s.phaseFix ? 1.0f : 0.0f);
    set(processor, "Phase Fix Mode", soak::choiceValue(s.pfMode, 3));
    set(processor, "Phase Fix Amount", s.phaseFixAmount);
}

juce::String describe(const Structure& s)
{
    static const char* const modes[] = {"Zero Latency", "Natural Phase", "Linear Phase"};
    return juce::String(modes[juce::jlimit(0, 2, s.procMode)]) + " " + juce::String(1 << s.osMode) + "x" +
           (s.phaseFix ? " + Phase Fix" : "");
}

void PrintTo(const Structure& structure, std::ostream* os)
{
    *os << describe(structure);
}

std::string testName(const ::testing::TestParamInfo<Structure>& param)
{
    return describe(param.param).removeCharacters(" +").toStdString();
}

std::vector<Structure> everyStructure()
{
    std::vector<Structure> all;
    for (int mode = 0; mode < 3; ++mode)
        for (int os = 0; os < 4; ++os)
            for (bool fix : {false, true})
                all.push_back({mode, os, fix, (mode + os) % 3, fix ? 0.75f : 0.5f});
    return all;
}

void applyBusySetting(juce::AudioProcessor& processor)
{
    struct BandSetting
    {
        int band, type;
        float freq, gainDb, q;
        bool dynamic, sidechain;
        int channel;
    };
    // Normalised frequency and Q; gains in dB. Types: 0 Bell, 2 High Shelf, 3 Low Cut, 4 High Cut,
    // 5 Notch, 7 Tilt Shelf. Channels: 0 Stereo, 3 Mid, 4 Side.
    const BandSetting bands[] = {
        {1, 3, 0.10f, 0.0f, 0.3f, false, false, 0},  {2, 0, 0.25f, 4.0f, 0.4f, false, false, 0},
        {3, 0, 0.45f, -6.0f, 0.5f, true, false, 0},  {4, 2, 0.80f, 3.0f, 0.3f, false, false, 0},
        {5, 0, 0.55f, 6.0f, 0.5f, true, true, 0},    {6, 5, 0.60f, 0.0f, 0.6f, false, false, 0},
        {7, 7, 0.50f, -2.0f, 0.3f, false, false, 3}, {8, 0, 0.35f, -8.0f, 0.5f, true, true, 4},
        {24, 4, 0.95f, 0.0f, 0.3f, false, false, 0},
    };
    for (const auto& b : bands)
    {
        const auto prefix = "Band " + juce::String(b.band) + " ";
        set(processor, prefix + "On", 1.0f);
        set(processor, prefix + "Type", soak::choiceValue(b.type, 8));
        set(processor, prefix + "Freq", b.freq);
        set(processor, prefix + "Gain", (b.gainDb + 30.0f) / 60.0f);
        set(processor, prefix + "Q", b.q);
        set(processor, prefix + "Channel", soak::choiceValue(b.channel, 5));
        set(processor, prefix + "Dynamic", b.dynamic ? 1.0f : 0.0f);
        set(processor, prefix + "Dyn Thresh", 0.5f);  // -30 dB
        set(processor, prefix + "Dyn Ratio", 0.158f); // 4:1
        set(processor, prefix + "External SC", b.sidechain ? 1.0f : 0.0f);
    }
}

void Programme::fill(juce::AudioBuffer<float>& buffer, int mainChannels, int samples, float peak)
{
    for (int i = 0; i < samples; ++i, ++position)
    {
        // The sidechain is loud for a quarter second, then silent, so dynamic bands move.
        const bool gateOpen = (position / 12000) % 2 == 0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float amplitude = ch < mainChannels ? peak : (gateOpen ? 0.8f : 0.0f);
            buffer.setSample(ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        }
    }
}

soak::OutputCheck processFor(juce::AudioProcessor& processor, double seconds, int blockSize,
                             Programme& programme, double silentTail)
{
    const int mainChannels = processor.getMainBusNumOutputChannels();
    juce::AudioBuffer<float> buffer(hostBufferChannels(processor), blockSize);
    juce::MidiBuffer midi;
    soak::OutputCheck check;
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    const auto total = (juce::int64)std::ceil(seconds * rate);
    const auto loud = (juce::int64)std::ceil((seconds - silentTail) * rate);
    auto lastPump = juce::Time::getMillisecondCounter();
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        if (done < loud)
            programme.fill(buffer, mainChannels, blockSize);
        else
            buffer.clear();
        processor.processBlock(buffer, midi);
        check.scan(buffer, mainChannels, blockSize);
        if (juce::Time::getMillisecondCounter() - lastPump > 20)
        {
            soak::pumpMessages(0);
            lastPump = juce::Time::getMillisecondCounter();
        }
    }
    return check;
}

LatencyCheck settleAndMeasureLatency(juce::AudioProcessor& processor, int blockSize, int timeoutMs)
{
    constexpr int kLength = 8192, kMaxLag = 6144, kWindow = kLength + kMaxLag;
    const int mainChannels = processor.getMainBusNumOutputChannels();
    juce::AudioBuffer<float> buffer(hostBufferChannels(processor), blockSize);
    juce::MidiBuffer midi;
    Programme programme(77);
    std::vector<float> in((size_t)kWindow + (size_t)blockSize), out((size_t)kWindow + (size_t)blockSize);

    soak::setFlatCurve(processor);
    LatencyCheck result;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Structural changes are rebuilt on the message thread and kernels on designer threads: give
        // both a chance between windows.
        soak::pumpMessages(10);
        for (int filled = 0; filled < kWindow; filled += blockSize)
        {
            programme.fill(buffer, mainChannels, blockSize, 0.25f);
            std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize, in.data() + filled);
            processor.processBlock(buffer, midi);
            std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize, out.data() + filled);
        }
        soak::pumpMessages(1);
        const auto estimate = soak::measureDelay(in.data(), out.data(), kLength, kMaxLag);
        const bool settled = estimate.lag == result.measured.lag && estimate.correlation > 0.99 &&
                             estimate.lag == processor.getLatencySamples();
        result.measured = estimate;
        result.reported = processor.getLatencySamples();
        if (settled)
            break;
    }
    return result;
}

AudioThread::AudioThread(juce::AudioProcessor& processorIn, int blockSize, juce::int64 seed,
                         std::function<int(int)> nextBlockSize)
    : processor(processorIn)
{
    thread = std::thread(
        [this, blockSize, seed, nextBlockSize]
        {
            const int mainChannels = processor.getMainBusNumOutputChannels();
            juce::AudioBuffer<float> buffer(hostBufferChannels(processor), blockSize);
            juce::MidiBuffer midi;
            Programme programme(seed);
            for (int call = 0; running; ++call)
            {
                const int n = nextBlockSize ? nextBlockSize(call) : blockSize;
                juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
                programme.fill(view, mainChannels, n);
                processor.processBlock(view, midi);
                check.scan(view, mainChannels, n);
                ++blockCount;
            }
        });
}

AudioThread::~AudioThread()
{
    stop();
}

void AudioThread::stop()
{
    running = false;
    if (thread.joinable())
        thread.join();
}
} // namespace validation
