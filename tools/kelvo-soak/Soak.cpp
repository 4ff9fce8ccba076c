#include "Soak.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

namespace juce
{
// JUCE's Linux message loop step; the modal dispatch loop is compiled out of the library.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace soak
{
void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax(0, milliseconds);
    do
    {
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (juce::Time::getMillisecondCounter() < end);
}

juce::StringArray threadNames()
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc/self/task"), false, "*",
                                                           juce::File::findDirectories))
        names.add(entry.getFile().getChildFile("comm").loadFileAsString().trim());
    names.sort(true);
    return names;
}

DelayEstimate measureDelay(const float* input, const float* output, int length, int maxLag)
{
    double inputEnergy = 0.0;
    for (int n = 0; n < length; ++n)
        inputEnergy += (double)input[n] * input[n];

    DelayEstimate best;
    double bestScore = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double cross = 0.0, outputEnergy = 0.0;
        for (int n = 0; n < length; ++n)
        {
            const double y = output[n + lag];
            cross += (double)input[n] * y;
            outputEnergy += y * y;
        }
        const double norm = std::sqrt(inputEnergy * outputEnergy);
        const double score = norm > 0.0 ? cross / norm : 0.0;
        if (score > bestScore)
        {
            bestScore = score;
            best = {lag, score};
        }
    }
    return best;
}

void OutputCheck::scan(const juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = buffer.getReadPointer(ch);
        for (int i = 0; i < samples; ++i)
        {
            const float x = data[i];
            if (!std::isfinite(x))
                finite = false;
            else if (x != 0.0f && std::fpclassify(x) == FP_SUBNORMAL)
                ++subnormals;
            else
                peak = juce::jmax(peak, std::abs(x));
        }
    }
}

void OutputCheck::merge(const OutputCheck& other) noexcept
{
    finite = finite && other.finite;
    subnormals += other.subnormals;
    peak = juce::jmax(peak, other.peak);
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

void setFlatCurve(juce::AudioProcessor& processor)
{
    const auto set = [&](const juce::String& name, float value)
    {
        if (auto* parameter = findParameter(processor, name))
            parameter->setValueNotifyingHost(value);
    };
    for (int b = 1; b <= kNumBands; ++b)
    {
        set("Band " + juce::String(b) + " On", 0.0f);
        set("Band " + juce::String(b) + " Solo", 0.0f);
    }
    set("Input Gain", 0.5f);
    set("Output Gain", 0.5f);
    set("Auto Gain", 0.0f);
    set("Bypass", 0.0f);
    set("Channel Mode", 0.0f);
    set("Polarity Flip", 0.0f);
}

bool Report::passed() const
{
    if (!failures.isEmpty())
        return false;
    for (const auto& mode : modes)
        if (!mode.failures.isEmpty())
            return false;
    return true;
}

namespace
{
constexpr float kProgramPeak = 0.063f; // -24 dBFS: leaves room for the boosts the automation allows
constexpr double kBoostBudgetDb = 30.0;

/** Random block-rate automation of every parameter: continuous ones walk, switches and choices jump
    now and then. The sum of possible boosts stays within a budget, so a level above the ceiling means
    the processor misbehaved rather than the automation asking for it. The processing mode is held;
    the other structural parameters change about every 0.7 s of audio, so reconfigurations happen
    while audio runs. */
class Automation
{
public:
    Automation(juce::AudioProcessor& processorIn, juce::int64 seed, double blocksPerSecond)
        : processor(processorIn), random(seed)
    {
        for (auto* parameter : processor.getParameters())
        {
            Slot slot;
            slot.parameter = parameter;
            slot.ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            const auto name = parameter->getName(100);
            slot.steps = parameter->getNumSteps();
            slot.discrete = parameter->isDiscrete() || parameter->isBoolean() || slot.steps <= 32;
            slot.structural = name == "Oversampling" || name == "Phase Fix" || name == "Phase Fix Mode";
            slot.held = name == "Processing Mode";
            slot.value = parameter->getValue();
            slots.push_back(slot);
        }
        structuralChance = 1.0 / (0.7 * blocksPerSecond);
        switchChance = 1.0 / (2.0 * blocksPerSecond);
        previous.resize(slots.size());
        trimSlots = {indexOf("Input Gain"), indexOf("Output Gain")};
        for (int b = 0; b < kNumBands; ++b)
        {
            const auto band = "Band " + juce::String(b + 1) + " ";
            bandSlots[(size_t)b] = {indexOf(band + "On"), indexOf(band + "Type"), indexOf(band + "Q"),
                                    indexOf(band + "Gain")};
        }
    }

    /** Moves the parameters one block on; returns how many structural parameters changed. */
    int step()
    {
        for (size_t i = 0; i < slots.size(); ++i)
            previous[i] = slots[i].value;

        int structuralChanges = 0;
        for (auto& slot : slots)
        {
            if (slot.held)
                continue;
            if (slot.structural || slot.discrete)
            {
                const double chance = slot.structural ? structuralChance : switchChance;
                if (random.nextDouble() < chance)
                {
                    const int count = juce::jmax(2, slot.steps);
                    slot.value = choiceValue(random.nextInt(count), count);
                    structuralChanges += slot.structural ? 1 : 0;
                }
            }
            else
            {
                float v = slot.value + 0.04f * (random.nextFloat() - 0.5f);
                v = v < 0.0f ? -v : (v > 1.0f ? 2.0f - v : v);
                slot.value = juce::jlimit(0.0f, 1.0f, v);
            }
        }

        if (boostDb() > kBoostBudgetDb)
        {
            structuralChanges = 0;
            for (size_t i = 0; i < slots.size(); ++i)
                slots[i].value = previous[i];
        }

        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].value != previous[i])
                slots[i].parameter->setValueNotifyingHost(slots[i].value);
        return structuralChanges;
    }

private:
    struct Slot
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr;
        int steps = 0;
        bool discrete = false, structural = false, held = false;
        float value = 0.0f;
    };

    size_t indexOf(const juce::String& name) const
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].parameter->getName(100) == name)
                return i;
        return slots.size();
    }

    float plain(size_t index) const
    {
        if (index >= slots.size())
            return 0.0f;
        const auto& slot = slots[index];
        return slot.ranged != nullptr ? slot.ranged->convertFrom0to1(slot.value) : slot.value;
    }

    /** The most any combination of the current settings can lift a signal, as a designer would add it
        up: trims, every enabled band's boost, and the resonance of steep cuts with a high Q. */
    double boostDb() const
    {
        double total = plain(trimSlots[0]) + plain(trimSlots[1]);
        for (const auto& band : bandSlots)
        {
            if (plain(band[0]) < 0.5f)
                continue;
            const int type = juce::roundToInt(plain(band[1]));
            if (type == 3 || type == 4)
                total += juce::jmax(0.0, 20.0 * std::log10(plain(band[2]) / 0.707));
            else if (type != 5 && type != 6)
                total += juce::jmax(0.0f, plain(band[3]));
        }
        return total;
    }

    juce::AudioProcessor& processor;
    juce::Random random;
    std::vector<Slot> slots;
    std::vector<float> previous;
    std::array<size_t, 2> trimSlots{};
    std::array<std::array<size_t, 4>, kNumBands> bandSlots{}; // on, type, Q, gain
    double structuralChance = 0.0, switchChance = 0.0;
};

juce::String structureText(juce::AudioProcessor& processor)
{
    juce::StringArray parts;
    for (const auto* name : {"Processing Mode", "Oversampling", "Phase Fix", "Phase Fix Mode"})
        if (auto* parameter = findParameter(processor, name))
            parts.add(juce::String(name) + " " + parameter->getCurrentValueAsText());
    return parts.joinIntoString(", ");
}

/** One mode's soak on a fresh instance: automated audio, then a latency measurement on a flat curve. */
ModeReport soakMode(const Options& options, int procMode)
{
    ModeReport report;
    report.procMode = procMode;

    auto processor = std::make_unique<KelvoEQAudioProcessor>();
    // A stereo sidechain, so bands switched to it have a signal to follow.
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference(1) = juce::AudioChannelSet::stereo();
    processor->setBusesLayout(layout);
    findParameter(*processor, "Processing Mode")->setValueNotifyingHost(choiceValue(procMode, 3));
    processor->prepareToPlay(options.sampleRate, options.blockSize);

    std::atomic<bool> finished{false};
    std::thread audio(
        [&]
        {
            const int n = options.blockSize;
            juce::AudioBuffer<float> buffer(4, n);
            juce::MidiBuffer midi;
            juce::Random noise(options.seed + 1000 * procMode);
            Automation automation(*processor, options.seed + procMode, options.sampleRate / n);

            const auto fillProgram = [&](juce::int64 blockIndex)
            {
                // Main: noise; sidechain: louder noise gated on and off every quarter second.
                const bool gateOpen = ((blockIndex * n) / (juce::int64)(options.sampleRate / 4)) % 2 == 0;
                for (int ch = 0; ch < 4; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const float amplitude = ch < 2 ? kProgramPeak : (gateOpen ? 0.25f : 0.0f);
                        buffer.setSample(ch, i, amplitude * (2.0f * noise.nextFloat() - 1.0f));
                    }
            };

            const auto totalBlocks = (juce::int64)std::ceil(options.secondsPerMode * options.sampleRate / n);
            const int reconfigurationsBefore = processor->reconfigureCount;
            bool awaitingReconfiguration = false;
            for (juce::int64 b = 0; b < totalBlocks; ++b)
            {
                const int changes = automation.step();
                report.structuralChanges += changes;
                awaitingReconfiguration = awaitingReconfiguration || changes > 0;
                fillProgram(b);
                processor->processBlock(buffer, midi);
                report.output.scan(buffer, 2, n);
                ++report.blocks;

                // Offline we run many times faster than real time; slow down while a structural change is
                // on its way, so each one is rebuilt on the message thread while audio keeps coming, as it
                // would be in a host, instead of being collapsed into the next one.
                if (awaitingReconfiguration)
                {
                    if (processor->reconfigurePending || processor->isUpdatePending())
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    else
                        awaitingReconfiguration = false;
                }
            }
            report.reconfigurations = processor->reconfigureCount - reconfigurationsBefore;
            report.audioSeconds = (double)report.blocks * n / options.sampleRate;

            // Latency: flat curve, let the reconfiguration and any kernel design finish, then compare
            // output against input until two windows in a row agree.
            setFlatCurve(*processor);
            constexpr int kLength = 8192, kMaxLag = 6144, kWindow = kLength + kMaxLag;
            std::vector<float> in((size_t)kWindow), out((size_t)kWindow);
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            DelayEstimate last;
            juce::int64 b = totalBlocks;
            while (juce::Time::getMillisecondCounter() < deadline)
            {
                if (processor->reconfigurePending || processor->isUpdatePending())
                {
                    fillProgram(b++);
                    processor->processBlock(buffer, midi);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                for (int filled = 0; filled < kWindow; filled += n)
                {
                    fillProgram(b++);
                    const int take = juce::jmin(n, kWindow - filled);
                    std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + take, in.data() + filled);
                    processor->processBlock(buffer, midi);
                    std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + take, out.data() + filled);
                }
                const auto estimate = measureDelay(in.data(), out.data(), kLength, kMaxLag);
                const bool settled = estimate.lag == last.lag && estimate.correlation > 0.99;
                last = estimate;
                if (settled)
                    break;
            }
            report.measured = last;
            report.reportedLatency = processor->getLatencySamples();
            finished = true;
        });

    while (!finished)
        pumpMessages(5);
    audio.join();
    report.finalStructure = structureText(*processor);
    processor.reset();

    if (!report.output.finite)
        report.failures.add("output not finite");
    if (report.output.subnormals > 0)
        report.failures.add(juce::String(report.output.subnormals) + " subnormal output samples");
    if (report.output.peakDb() > options.maxOutputDb)
        report.failures.add("output peak " + juce::String(report.output.peakDb(), 1) + " dBFS");
    if (report.measured.correlation < 0.99)
        report.failures.add("flat curve is not a delayed copy (correlation " +
                            juce::String(report.measured.correlation, 4) + ")");
    if (report.measured.lag != report.reportedLatency)
        report.failures.add("reported latency " + juce::String(report.reportedLatency) + ", measured " +
                            juce::String(report.measured.lag));
    return report;
}
} // namespace

Report run(const Options& options, const std::function<void(const juce::String&)>& log)
{
    Report report;
    // The framework's shared timer thread starts with the first processor and stays for the life of
    // the process; count threads from after it exists.
    {
        KelvoEQAudioProcessor warmUp;
        warmUp.prepareToPlay(options.sampleRate, options.blockSize);
    }
    pumpMessages(50);
    report.threadsBefore = threadNames();

    for (int mode : options.modes)
    {
        auto modeReport = soakMode(options, mode);
        if (log)
            log("mode " + juce::String(mode) + ": " + juce::String(modeReport.audioSeconds, 1) +
                " s audio, " + juce::String(modeReport.blocks) + " blocks, " +
                juce::String(modeReport.structuralChanges) + " structural changes, " +
                juce::String(modeReport.reconfigurations) + " reconfigurations, peak " +
                juce::String(modeReport.output.peakDb(), 1) + " dBFS, latency " +
                juce::String(modeReport.reportedLatency) + " reported / " +
                juce::String(modeReport.measured.lag) + " measured (r " +
                juce::String(modeReport.measured.correlation, 4) + ") at " + modeReport.finalStructure +
                (modeReport.failures.isEmpty() ? ": ok"
                                               : ": FAILED: " + modeReport.failures.joinIntoString("; ")));
        report.modes.push_back(std::move(modeReport));
    }

    // Destroyed processors must not leave designer threads behind; give joins a moment to finish.
    pumpMessages(100);
    report.threadsAfter = threadNames();
    if (report.threadsAfter.size() > report.threadsBefore.size())
        report.failures.add("threads left running: before [" + report.threadsBefore.joinIntoString(", ") +
                            "], after [" + report.threadsAfter.joinIntoString(", ") + "]");
    return report;
}
} // namespace soak
