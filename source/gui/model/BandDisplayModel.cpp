/*
 * Listens to every processor parameter only to set a flag. update() re-prepares the private
 * EQProcessor when the engine rate changes, copies the parameters in, and redesigns the
 * coefficients. Listeners are added in the constructor and removed in the destructor.
 */
#include "gui/model/BandDisplayModel.h"

#include "plugin/PluginProcessor.h"

BandDisplayModel::BandDisplayModel(const KelvoEQAudioProcessor& p) : processor(p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener(this);
    update();
}

BandDisplayModel::~BandDisplayModel()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(this);
}

void BandDisplayModel::update()
{
    // The flag is cleared before the parameters are read, so a change that arrives during update
    // sets it again and is caught on the next look.
    parametersChanged = false;
    const double rate = processor.getEngineRate();
    if (rate != preparedRate)
    {
        // Never processes audio, so the smallest block will do; preparing clears every band's history.
        shown.prepare(rate, 2, 16);
        preparedRate = rate;
    }

    processor.applyParameters(shown);
    for (int b = 0; b < EQProcessor::numBands; ++b)
    {
        auto& band = shown.getBand(b);
        band.snapToTargets();
        // Bands with dynamics switched off show zero dynamic gain.
        band.showDynamicGain(band.isDynamicOn() ? processor.eq.getBand(b).getPublishedDynamicGain() : 0.0f);
    }
    shown.updateAllCoefficients(0);
}
