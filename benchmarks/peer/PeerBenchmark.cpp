// kelvo-peer-bench: the built VST3 and a peer equaliser (an LV2, by default LSP Parametric Equalizer x32)
// hosted side by side in this one process, fed the same stereo pink noise with the same 24-band curve.
// Prints each processing mode's throughput (seconds of audio per second spent inside processBlock) and
// its ratio to the peer, at each block size. Run it through benchmarks/peer/run.sh.
#include "../PinkNoise.h"
#include "hosting/HostedState.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateFile.h"

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBands = 24;
constexpr const char* kPeerUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";

// The curve both equalisers get: Bell bands log-spaced from 30 Hz to 16 kHz, alternating +6 and -6 dB, Q 2.
double bandFrequency(int band)
{
    return 30.0 * std::pow(16000.0 / 30.0, band / (double)(kBands - 1));
}
double bandGainDb(int band)
{
    return band % 2 == 0 ? 6.0 : -6.0;
}

struct Options
{
    double seconds = 20.0;
    int repeats = 3;
    std::vector<int> blocks{1024, 64};
    juce::String vst3 = KELVO_VST3_BUNDLE;
    juce::String peer = kPeerUri;
    bool listPeer = false;
};

// What a KELVO row runs: processing mode, oversampling order, Phase Fix, and whether the curve is on.
struct KelvoSetup
{
    int procMode = 0;
    int osOrder = 0;
    bool phaseFix = false;
    bool bandsOn = true;
};

enum class PeerMode
{
    iir,
    fir
};

struct Row
{
    const char* name;
    KelvoSetup kelvo;
    PeerMode peer;
};

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* prm : p.getParameters())
        if (prm->getName(100) == name)
            return prm;
    return nullptr;
}

bool setByText(juce::AudioProcessor& p, const juce::String& name, const juce::String& text)
{
    auto* prm = findParameter(p, name);
    if (prm == nullptr)
    {
        std::cerr << "kelvo-peer-bench: error: the peer has no parameter '" << name << "'\n";
        return false;
    }
    prm->setValue(prm->getValueForText(text));
    return true;
}

// A hosted instance ready to time: loaded, stereo, prepared, settled.
struct Instance
{
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::String error;
};

void runSilence(juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    }
}

Instance load(const juce::String& spec, int block)
{
    Instance in;
    auto loaded = loadProcessor(spec, kRate, block);
    if (loaded.processor == nullptr)
    {
        in.error = loaded.error;
        return in;
    }
    if (!applyLayout(*loaded.processor, 2, 0, in.error))
        return in;
    in.processor = std::move(loaded.processor);
    in.processor->setNonRealtime(false);
    in.processor->setRateAndBufferSizeDetails(kRate, block);
    in.buffer.setSize(juce::jmax(2, hostBufferChannels(*in.processor)), block);
    return in;
}

Instance loadKelvo(const Options& options, const KelvoSetup& setup, int block)
{
    auto in = load(options.vst3, block);
    if (in.processor == nullptr)
        return in;

    juce::StringPairArray values;
    for (int b = 0; b < kBands; ++b)
    {
        const juce::String prefix = "b" + juce::String(b) + "_";
        values.set(prefix + "on", setup.bandsOn ? "1" : "0");
        values.set(prefix + "type", "0");
        values.set(prefix + "freq", juce::String(bandFrequency(b)));
        values.set(prefix + "gain", juce::String(bandGainDb(b)));
        values.set(prefix + "q", "2");
        values.set(prefix + "dyn", "0");
        values.set(prefix + "solo", "0");
        values.set(prefix + "chan", "0");
    }
    values.set("procMode", juce::String(setup.procMode));
    values.set("osMode", juce::String(setup.osOrder));
    values.set("phaseFix", setup.phaseFix ? "1" : "0");
    values.set("phaseFixAmt", "1");

    juce::MemoryBlock state;
    mergeParameterOverrides(state, values);
    if (!applyPluginState(*in.processor, state, in.error))
    {
        in.processor.reset();
        return in;
    }

    // JUCE's VST3 host reads the latency before activation; a second preparation reads the settled value.
    in.processor->prepareToPlay(kRate, block);
    in.processor->releaseResources();
    in.processor->prepareToPlay(kRate, block);
    return in;
}

Instance loadPeer(const Options& options, PeerMode mode, int block)
{
    auto in = load(options.peer, block);
    if (in.processor == nullptr)
        return in;
    auto& p = *in.processor;
    // JUCE's LV2 host re-instantiates the plug-in while preparing, so the controls are set afterwards;
    // they reach the plug-in with the next block.
    p.prepareToPlay(kRate, block);

    bool ok = setByText(p, "Equalizer mode", mode == PeerMode::fir ? "FIR" : "IIR");
    for (int b = 0; b < 32 && ok; ++b)
    {
        const juce::String n(b);
        const bool used = b < kBands;
        ok = setByText(p, "Filter type " + n, used ? "Bell" : "Off") &&
             setByText(p, "Filter mode " + n, "RLC (BT)") && setByText(p, "Filter slope " + n, "x1");
        if (ok && used)
            ok = setByText(p, "Frequency " + n, juce::String(bandFrequency(b))) &&
                 setByText(p, "Gain " + n, juce::String(std::pow(10.0, bandGainDb(b) / 20.0))) &&
                 setByText(p, "Quality factor " + n, "2");
    }
    if (!ok)
    {
        in.processor.reset();
        in.error = "could not set the peer's curve";
    }
    return in;
}

// Seconds of audio per second inside processBlock, over the whole signal.
double timeThrough(Instance& in, const juce::AudioBuffer<float>& signal)
{
    auto& p = *in.processor;
    auto& buffer = in.buffer;
    const int block = buffer.getNumSamples();
    juce::MidiBuffer midi;
    std::chrono::steady_clock::duration inside{};

    for (int start = 0; start + block <= signal.getNumSamples(); start += block)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, signal, ch, start, block);
        const auto t0 = std::chrono::steady_clock::now();
        p.processBlock(buffer, midi);
        inside += std::chrono::steady_clock::now() - t0;
    }

    const double audio = (signal.getNumSamples() / block) * block / kRate;
    return audio / std::chrono::duration<double>(inside).count();
}

// Lets the controls arrive, the kernels be designed and the cross-fades finish.
void settle(Instance& in, const juce::AudioBuffer<float>& signal)
{
    juce::AudioBuffer<float> warmUp(2, juce::jmin(signal.getNumSamples(), (int)kRate));
    for (int ch = 0; ch < 2; ++ch)
        warmUp.copyFrom(ch, 0, signal, ch, 0, warmUp.getNumSamples());
    for (int i = 0; i < 3; ++i)
    {
        timeThrough(in, warmUp);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

struct Measured
{
    double kelvo = 0, peer = 0;
    int kelvoLatency = 0, peerLatency = 0;
};

// Alternates the two instances so that both see the same machine load, and keeps each one's best run.
bool measure(const Options& options, const Row& row, int block, const juce::AudioBuffer<float>& signal,
             Measured& result)
{
    auto kelvo = loadKelvo(options, row.kelvo, block);
    if (kelvo.processor == nullptr)
    {
        std::cerr << "kelvo-peer-bench: error: " << kelvo.error << "\n";
        return false;
    }
    auto peer = loadPeer(options, row.peer, block);
    if (peer.processor == nullptr)
    {
        std::cerr << "kelvo-peer-bench: error: " << peer.error << "\n";
        return false;
    }
    runSilence(*peer.processor, peer.buffer, 2);
    settle(peer, signal);
    settle(kelvo, signal);

    for (int r = 0; r < options.repeats; ++r)
    {
        result.kelvo = juce::jmax(result.kelvo, timeThrough(kelvo, signal));
        result.peer = juce::jmax(result.peer, timeThrough(peer, signal));
    }
    result.kelvoLatency = kelvo.processor->getLatencySamples();
    result.peerLatency = peer.processor->getLatencySamples();
    return true;
}

/** Throughputs of Zero Latency at 1x, at 2^order x and of the oversampler alone at 2^order x, measured
    in turns (best of the repeats each) so the oversampling budget compares runs that saw the same machine
    load; 0 for all three when an instance did not load. */
std::array<double, 3> measureOversampling(const Options& options, int order, int block,
                                          const juce::AudioBuffer<float>& signal)
{
    const KelvoSetup setups[3]{{0, 0, false, true}, {0, order, false, true}, {0, order, false, false}};
    std::array<Instance, 3> instances;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i] = loadKelvo(options, setups[i], block);
        if (instances[i].processor == nullptr)
        {
            std::cerr << "kelvo-peer-bench: error: " << instances[i].error << "\n";
            return {};
        }
        settle(instances[i], signal);
    }
    std::array<double, 3> best{};
    for (int r = 0; r < options.repeats; ++r)
        for (size_t i = 0; i < instances.size(); ++i)
            best[i] = juce::jmax(best[i], timeThrough(instances[i], signal));
    return best;
}

int usage(const juce::String& problem)
{
    std::cerr << "kelvo-peer-bench: error: " << problem << "\n"
              << "usage: kelvo-peer-bench [--seconds S] [--repeats N] [--blocks 1024,64] [--vst3 PATH] "
                 "[--peer LV2_URI] [--list-peer-parameters]\n";
    return 2;
}

int listPeer(const Options& options)
{
    auto in = load(options.peer, 1024);
    if (in.processor == nullptr)
    {
        std::cerr << "kelvo-peer-bench: error: " << in.error << "\n";
        return 1;
    }
    for (auto* prm : in.processor->getParameters())
        std::cout << prm->getName(100) << " = " << prm->getCurrentValueAsText() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "--list-peer-parameters")
        {
            options.listPeer = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage("unknown option or missing value: " + arg);
        const juce::String value(argv[++i]);
        if (arg == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (arg == "--repeats")
            options.repeats = value.getIntValue();
        else if (arg == "--vst3")
            options.vst3 = value;
        else if (arg == "--peer")
            options.peer = value;
        else if (arg == "--blocks")
        {
            options.blocks.clear();
            for (const auto& b : juce::StringArray::fromTokens(value, ",", ""))
                options.blocks.push_back(b.getIntValue());
        }
        else
            return usage("unknown option: " + arg);
    }
    if (options.seconds < 1.0 || options.repeats < 1 || options.blocks.empty())
        return usage("option value out of range");
    for (int b : options.blocks)
        if (b < 16 || b > 8192)
            return usage("block sizes must be 16 to 8192 samples");

    if (options.listPeer)
        return listPeer(options);

    const Row rows[] = {
        {"Zero Latency", {0, 0, false, true}, PeerMode::iir},
        {"Natural Phase", {1, 0, false, true}, PeerMode::fir},
        {"Linear Phase", {2, 0, false, true}, PeerMode::fir},
        {"Zero Latency + Phase Fix", {0, 0, true, true}, PeerMode::iir},
    };

    const auto signal = pinkNoise((int)(options.seconds * kRate));
    std::printf("Stereo pink noise, %.0f s at 48 kHz, 24 Bell bands 30 Hz..16 kHz, +/-6 dB, Q 2; best of %d.\n"
                "Throughput = seconds of audio per second inside processBlock (x real time).\n",
                options.seconds, options.repeats);

    int failures = 0;
    for (int block : options.blocks)
    {
        std::printf("\nBlock %d samples\n%-26s %10s %8s %10s %8s %7s\n", block, "KELVO case", "KELVO x", "latency",
                    "peer x", "latency", "ratio");
        for (const auto& row : rows)
        {
            Measured m;
            if (!measure(options, row, block, signal, m))
            {
                ++failures;
                continue;
            }
            std::printf("%-26s %10.1f %8d %10.1f %8d %7.2f  (peer %s)\n", row.name, m.kelvo, m.kelvoLatency, m.peer,
                        m.peerLatency, m.kelvo / m.peer, row.peer == PeerMode::fir ? "FIR" : "IIR");
            std::fflush(stdout);
        }

        // Oversampled cost against N times the 1x cost plus the oversampler's own cost (cost = 1 / throughput),
        // from runs made in turns so that all three saw the same machine load.
        for (int order = 1; order <= 3; ++order)
        {
            const auto [oneX, nx, os] = measureOversampling(options, order, block, signal);
            if (oneX <= 0 || nx <= 0 || os <= 0)
            {
                ++failures;
                continue;
            }
            const double budget = (1 << order) / oneX + 1.0 / os;
            std::printf("Zero Latency %dx %10.1f x, oversampler alone %.1f x, Zero Latency 1x %.1f x\n", 1 << order, nx, os,
                        oneX);
            std::printf("%dx cost %.5f s/s, budget %d x 1x + oversampler = %.5f s/s (%.0f %% of budget)\n", 1 << order,
                        1.0 / nx, 1 << order, budget, 100.0 / nx / budget);
        }
    }
    return failures == 0 ? 0 : 1;
}
