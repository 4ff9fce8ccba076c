// kelvo-bus-peer OWN_HZ SIBLING_HZ: a second plug-in instance in a process of its own, for the test that
// instances in different processes see each other on the instance bus.
//
// It publishes band 3 at OWN_HZ and scans, as an open editor does, until it sees a sibling whose band 3
// sits at SIBLING_HZ. Then it prints "saw <identifier>" and switches its bypass on, which the sibling sees
// in the next snapshot, and carries on until that sibling's file has gone from the folder. Its own file
// is deleted when its processor is destroyed. Exit code 0 when all of this happened within 20 s.
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
void setParameter(KelvoEQAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: kelvo-bus-peer OWN_HZ SIBLING_HZ\n";
        return 2;
    }
    const float ownHz = juce::String(argv[1]).getFloatValue();
    const float siblingHz = juce::String(argv[2]).getFloatValue();

    juce::ScopedJuceInitialiser_GUI juce;
    KelvoEQAudioProcessor processor;
    setParameter(processor, KelvoEQAudioProcessor::bandID(2, "on"), 1.0f);
    setParameter(processor, KelvoEQAudioProcessor::bandID(2, "freq"), ownHz);
    auto& bus = processor.instanceBus;

    juce::String sibling;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        bus.publishSnapshot();
        bus.scanOthers();
        const auto others = bus.getOthers();
        const auto found = std::find_if(others.begin(), others.end(), [&](const auto& s)
        {
            return sibling.isEmpty() ? s.bands[2].on && std::abs(s.bands[2].frequency - siblingHz) < 0.5f
                                     : s.uuid == sibling;
        });
        if (sibling.isEmpty() && found != others.end())
        {
            sibling = found->uuid;
            std::cout << "saw " << sibling << std::endl;
            setParameter(processor, "bypass", 1.0f);
        }
        else if (sibling.isNotEmpty() && found == others.end())
            return 0;
        juce::Thread::sleep(20);
    }
    std::cerr << "kelvo-bus-peer: timed out\n";
    return 1;
}
