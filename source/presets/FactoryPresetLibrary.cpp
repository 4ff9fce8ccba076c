#include "presets/FactoryPresetLibrary.h"
#include "presets/PresetJson.h"

#include "BinaryData.h"

#include <algorithm>

namespace
{
juce::String normalisedName(const juce::String& name)
{
    return name.trim().toLowerCase();
}

int editDistance(const juce::String& a, const juce::String& b)
{
    const juce::Array<juce::juce_wchar> x(a.toUTF32().getAddress(), a.length());
    const juce::Array<juce::juce_wchar> y(b.toUTF32().getAddress(), b.length());

    std::vector<int> previous((size_t)y.size() + 1), current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = (int)j;

    for (int i = 0; i < x.size(); ++i)
    {
        current[0] = i + 1;
        for (int j = 0; j < y.size(); ++j)
        {
            const int substitution = previous[(size_t)j] + (x[i] == y[j] ? 0 : 1);
            current[(size_t)j + 1] =
                std::min({previous[(size_t)j + 1] + 1, current[(size_t)j] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous.back();
}

// Every word typed appears in the name: catches partial names and words in another order, which an edit
// distance over the whole name ranks poorly.
bool containsAllWords(const juce::String& candidate, const juce::String& query)
{
    const auto words = juce::StringArray::fromTokens(query, true);
    for (const auto& word : words)
        if (word.isNotEmpty() && !candidate.contains(word))
            return false;
    return words.size() > 0;
}
} // namespace

FactoryPresetEntry FactoryPresetEntry::fromDocument(const juce::var& document)
{
    const auto& category = document["category"];
    return {document["name"].toString(), category.isVoid() ? juce::String("Presets") : category.toString(),
            document["description"].toString()};
}

FactoryPresetLibrary::FactoryPresetLibrary()
{
    juce::StringArray names;
    documents = loadDocuments(names);
    for (const auto& document : documents)
        entries.push_back(FactoryPresetEntry::fromDocument(document));
}

juce::Array<juce::var> FactoryPresetLibrary::loadDocuments(juce::StringArray& names)
{
    names.clear();
    juce::Array<juce::var> result;

    for (int index = 0; index < BinaryData::namedResourceListSize; ++index)
    {
        if (!juce::String(BinaryData::originalFilenames[index]).endsWithIgnoreCase(".json"))
            continue;

        int size = 0;
        const char* data = BinaryData::getNamedResource(BinaryData::namedResourceList[index], size);
        if (data == nullptr)
            continue;

        const auto document = PresetJson::parse(juce::String::fromUTF8(data, size));
        if (!document.isObject())
            continue;

        names.add(document["name"].toString());
        result.add(document);
    }
    return result;
}

int FactoryPresetLibrary::indexOf(const juce::String& name) const
{
    const auto wanted = normalisedName(name);
    for (size_t i = 0; i < entries.size(); ++i)
        if (normalisedName(entries[i].name) == wanted)
            return (int)i;
    return -1;
}

juce::StringArray FactoryPresetLibrary::closestNames(const juce::String& name, int maxCount) const
{
    const auto query = normalisedName(name);
    if (query.isEmpty() || maxCount <= 0)
        return {};

    struct Candidate
    {
        int index;
        bool containsQuery;
        int distance;
    };

    // A third of the typed length tolerates a typo or two per word without suggesting unrelated names.
    const int maxDistance = std::max(2, query.length() / 3);
    // One or two letters are contained in far too many names to mean anything.
    const bool wordsAreMeaningful = query.length() >= 3;

    std::vector<Candidate> candidates;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto candidate = normalisedName(entries[i].name);
        const bool contains = wordsAreMeaningful && containsAllWords(candidate, query);
        const int distance = editDistance(query, candidate);
        if (contains || distance <= maxDistance)
            candidates.push_back({(int)i, contains, distance});
    }

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b)
                     {
                         if (a.containsQuery != b.containsQuery)
                             return a.containsQuery;
                         return a.distance < b.distance;
                     });

    juce::StringArray result;
    for (const auto& c : candidates)
    {
        if (result.size() >= maxCount)
            break;
        result.add(entries[(size_t)c.index].name);
    }
    return result;
}
