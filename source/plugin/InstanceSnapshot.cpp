#include "plugin/InstanceSnapshot.h"
#include "plugin/ParameterTables.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
/** Deepest bracket nesting outside strings. JUCE's JSON parser recurses once per level, so a file of
    nothing but brackets must be refused before it reaches the parser. Stops counting at `limit` + 1. */
int nestingDepth(const char* text, size_t size, int limit) noexcept
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                break;
        }
        else if (c == '}' || c == ']')
            --depth;
    }
    return deepest;
}

// JUCE converts numbers with plain casts, which are undefined for values out of the target's range,
// so every number from a file is range-checked as a double first.
std::optional<double> finiteNumber(const juce::var& v)
{
    if (v.isVoid() || v.isUndefined() || v.isObject() || v.isArray())
        return std::nullopt;
    if (v.isInt() || v.isInt64() || v.isBool())
        return (double)(juce::int64)v;
    const double d = v.isString() ? v.toString().getDoubleValue() : (double)v;
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

juce::int64 readInt64(const juce::var& v, juce::int64 fallback)
{
    if (v.isInt() || v.isInt64())
        return (juce::int64)v;
    const auto d = finiteNumber(v);
    // 2^63 itself is not representable; stay inside.
    constexpr double limit = 9.2e18;
    return d && std::abs(*d) < limit ? (juce::int64)*d : fallback;
}

float readFloat(const juce::var& v, float fallback)
{
    const auto d = finiteNumber(v);
    return d && std::abs(*d) <= (double)FLT_MAX ? (float)*d : fallback;
}

void readInto(const juce::DynamicObject& object, const char* key, bool& field)
{
    if (object.hasProperty(key))
        field = (bool)object.getProperty(key);
}

void readInto(const juce::DynamicObject& object, const char* key, float& field)
{
    if (object.hasProperty(key))
        field = readFloat(object.getProperty(key), field);
}

InstanceSnapshot::Band readBand(const juce::var& element)
{
    InstanceSnapshot::Band band;
    const auto* object = element.getDynamicObject();
    if (object == nullptr)
        return band;

    readInto(*object, "on", band.on);
    if (object->hasProperty("t"))
        // Readers index per-type tables with it.
        band.type = (int)juce::jlimit<juce::int64>(0, kTypeNames.size() - 1, readInt64(object->getProperty("t"), 0));
    readInto(*object, "f", band.frequency);
    readInto(*object, "g", band.gain);
    readInto(*object, "q", band.q);
    readInto(*object, "dyn", band.dynamic);
    return band;
}
} // namespace

juce::String InstanceSnapshot::toJson() const
{
    juce::Array<juce::var> bandArray;
    for (const auto& band : bands)
    {
        auto* b = new juce::DynamicObject();
        b->setProperty("on", band.on);
        b->setProperty("t", band.type);
        b->setProperty("f", band.frequency);
        b->setProperty("g", band.gain);
        b->setProperty("q", band.q);
        b->setProperty("dyn", band.dynamic);
        bandArray.add(juce::var(b));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty("uuid", uuid);
    root->setProperty("name", name);
    root->setProperty("stamp", stamp);
    root->setProperty("byp", bypassed);
    root->setProperty("bands", bandArray);
    return juce::JSON::toString(juce::var(root), true);
}

std::optional<InstanceSnapshot> InstanceSnapshot::fromJson(const void* data, size_t size)
{
    const auto* text = static_cast<const char*>(data);
    if (size > kMaxFileBytes || !juce::CharPointer_UTF8::isValidString(text, (int)size)
        || nestingDepth(text, size, kMaxNesting) > kMaxNesting)
        return std::nullopt;

    juce::var parsed;
    if (juce::JSON::parse(juce::String::fromUTF8(text, (int)size), parsed).failed())
        return std::nullopt;
    const auto* root = parsed.getDynamicObject();
    if (root == nullptr)
        return std::nullopt;
    const auto* bandArray = root->getProperty("bands").getArray();
    if (bandArray == nullptr)
        return std::nullopt;

    InstanceSnapshot snapshot;
    if (root->hasProperty("uuid"))
        snapshot.uuid = root->getProperty("uuid").toString();
    if (root->hasProperty("name"))
        snapshot.name = root->getProperty("name").toString();
    if (root->hasProperty("stamp"))
        snapshot.stamp = readInt64(root->getProperty("stamp"), 0);
    readInto(*root, "byp", snapshot.bypassed);

    const int count = std::min(bandArray->size(), kNumBands);
    for (int i = 0; i < count; ++i)
        snapshot.bands[(size_t)i] = readBand(bandArray->getReference(i));
    return snapshot;
}
