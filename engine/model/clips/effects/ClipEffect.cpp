#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/FadeInOutEffect.h"
#include "engine/model/clips/effects/InvertEffect.h"
#include "engine/model/clips/effects/MakeMonoEffect.h"
#include "engine/model/clips/effects/NormaliseEffect.h"
#include "engine/model/clips/effects/PitchShiftEffect.h"
#include "engine/model/clips/effects/PluginEffect.h"
#include "engine/model/clips/effects/ReverseEffect.h"
#include "engine/model/clips/effects/StepVolumeEffect.h"
#include "engine/model/clips/effects/VolumeEffect.h"
#include "engine/model/clips/effects/WarpTimeEffect.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/edit/Edit.h"
#include "engine/plugins/Plugin.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/utilities/UIBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine
{
    namespace
    {
        struct KindEntry
        {
            ClipEffectKind kind;
            const char* typeText;
            const char* displayName;
        };

        // In the order of the kinds' values: a "type" text is matched in this order.
        constexpr KindEntry kindTable[] =
        {
            { ClipEffectKind::volume,        "volume",        "Volume" },
            { ClipEffectKind::fadeInOut,     "fadeInOut",     "Fade in/out" },
            { ClipEffectKind::tapeStartStop, "tapeStartStop", "Tape stop/start" },
            { ClipEffectKind::stepVolume,    "stepVolume",    "Step volume" },
            { ClipEffectKind::pitchShift,    "pitchShift",    "Pitch shift" },
            { ClipEffectKind::warpTime,      "warpTime",      "Warp time" },
            { ClipEffectKind::normalise,     "normalise",     "Normalise" },
            { ClipEffectKind::makeMono,      "makeMono",      "Mono" },
            { ClipEffectKind::reverse,       "reverse",       "Reverse" },
            { ClipEffectKind::invert,        "invert",        "Phase Invert" },
            { ClipEffectKind::filter,        "filter",        "Plugin" }
        };

        const KindEntry* findEntry (ClipEffectKind kind)
        {
            for (auto& e : kindTable)
                if (e.kind == kind)
                    return &e;

            return nullptr;
        }

        juce::int64 hashText (const juce::String& s)
        {
            return s.hashCode64();
        }

        juce::int64 wrappingMultiply (juce::int64 a, juce::int64 b)
        {
            return (juce::int64) ((juce::uint64) a * (juce::uint64) b);
        }
    }

    //==============================================================================
    juce::int64 hashStateTree (juce::int64 startHash, const juce::ValueTree& tree)
    {
        const auto parent = tree.getParent();
        const juce::int64 multiplier = parent.isValid() ? (juce::int64) parent.indexOf (tree) + 1 : 0;

        auto h = startHash ^ wrappingMultiply (hashText (tree.getType().toString()), multiplier);

        for (int i = tree.getNumProperties(); --i >= 0;)
            h ^= hashText (tree.getProperty (tree.getPropertyName (i)).toString());

        for (int i = tree.getNumChildren(); --i >= 0;)
            h ^= hashStateTree (h, tree.getChild (i));

        return h;
    }

    //==============================================================================
    ClipEffect::ClipEffectRenderJob::ClipEffectRenderJob (Engine& e, const AudioFile& dest, const AudioFile& src,
                                                          juce::int64 blockSizeToUse)
        : engine (e), destination (dest), source (src), blockSize (blockSizeToUse)
    {
    }

    ClipEffect::ClipEffectRenderJob::~ClipEffectRenderJob() = default;

    juce::File ClipEffect::ClipEffectRenderJob::createTemporaryFileFor (const juce::File& dest)
    {
        const auto path = dest.getFullPathName();
        const auto lastDot = path.lastIndexOfChar ('.');
        const auto lastSeparator = path.lastIndexOfChar (juce::File::getSeparatorChar());
        const auto extension = lastDot > lastSeparator ? path.substring (lastDot) : juce::String();

        const auto number = (juce::uint64) juce::Random::getSystemRandom().nextInt64();

        return dest.getParentDirectory().getChildFile ("temp_effect_" + juce::String::toHexString ((juce::int64) number).toLowerCase()
                                                         + extension);
    }

    //==============================================================================
    ClipEffect::ClipEffect (const juce::ValueTree& v, ClipEffects& owner)
        : edit (owner.edit), state (v), destination (owner.edit.engine), clipEffects (owner)
    {
        state.addListener (this);
    }

    ClipEffect::~ClipEffect()
    {
        state.removeListener (this);
    }

    AudioClipBase& ClipEffect::getClip() const noexcept
    {
        return clipEffects.clip;
    }

    //==============================================================================
    std::unique_ptr<ClipEffect> ClipEffect::makeForTree (const juce::ValueTree& v, ClipEffects& owner)
    {
        switch (kindOfTree (v))
        {
            case ClipEffectKind::volume:        return std::make_unique<VolumeEffect> (v, owner);
            case ClipEffectKind::pitchShift:    return std::make_unique<PitchShiftEffect> (v, owner);
            case ClipEffectKind::warpTime:      return std::make_unique<WarpTimeEffect> (v, owner);
            case ClipEffectKind::normalise:     return std::make_unique<NormaliseEffect> (v, owner);
            case ClipEffectKind::makeMono:      return std::make_unique<MakeMonoEffect> (v, owner);
            case ClipEffectKind::reverse:       return std::make_unique<ReverseEffect> (v, owner);
            case ClipEffectKind::invert:        return std::make_unique<InvertEffect> (v, owner);
            case ClipEffectKind::filter:        return std::make_unique<PluginEffect> (v, owner);
            case ClipEffectKind::fadeInOut:
            case ClipEffectKind::tapeStartStop: return std::make_unique<FadeInOutEffect> (v, owner);
            case ClipEffectKind::stepVolume:    return std::make_unique<StepVolumeEffect> (v, owner);
            case ClipEffectKind::none:
            default:                            break;
        }

        return {};
    }

    juce::ValueTree ClipEffect::makeEffectTree (ClipEffectKind kind)
    {
        juce::ValueTree v (IDs::EFFECT);
        v.setProperty (IDs::type, typeTextOfKind (kind), nullptr);
        return v;
    }

    void ClipEffect::insertNewEffect (Edit& ed, juce::ValueTree effectsTree, ClipEffectKind kind, int index)
    {
        auto* um = &ed.getUndoManager();

        if (kind != ClipEffectKind::filter)
        {
            effectsTree.addChild (makeEffectTree (kind), index, um);
            return;
        }

        if (auto plugin = ed.engine.getUIBehaviour().choosePlugin (2, ed))
        {
            // Unloaded until a render needs it; not an edit of its own.
            plugin->processing.setValue (false, nullptr);
            plugin->flushPluginStateToValueTree();

            auto effect = makeEffectTree (kind);
            effect.appendChild (plugin->state, nullptr);
            effectsTree.addChild (effect, index, um);
            return;
        }

        // Cancelling the first effect of a new chain leaves no chain behind.
        if (effectsTree.getNumChildren() == 0)
        {
            auto clipState = effectsTree.getParent();

            if (clipState.isValid())
            {
                clipState.removeChild (effectsTree, um);
                clipState.removeProperty (IDs::effectsVisible, um);
            }
        }
    }

    ClipEffectKind ClipEffect::kindFromTypeText (const juce::String& text)
    {
        for (auto& e : kindTable)
            if (text == e.typeText)
                return e.kind;

        return ClipEffectKind::none;
    }

    ClipEffectKind ClipEffect::kindOfTree (const juce::ValueTree& v)
    {
        return kindFromTypeText (v[IDs::type].toString());
    }

    juce::var ClipEffect::typeTextOfKind (ClipEffectKind kind)
    {
        if (auto* e = findEntry (kind))
            return juce::String (e->typeText);

        return {};
    }

    juce::String ClipEffect::getKindDisplayName (ClipEffectKind kind)
    {
        if (auto* e = findEntry (kind))
            return TRANS (e->displayName);

        return "<" + TRANS ("None") + ">";
    }

    void ClipEffect::fillAddEffectMenu (juce::PopupMenu& menu)
    {
        struct Section
        {
            const char* name;
            std::initializer_list<ClipEffectKind> kinds;
        };

        const Section sections[] =
        {
            { "Volume",     { ClipEffectKind::fadeInOut, ClipEffectKind::stepVolume, ClipEffectKind::volume } },
            { "Time/Pitch", { ClipEffectKind::pitchShift, ClipEffectKind::tapeStartStop, ClipEffectKind::warpTime } },
            { "Effects",    { ClipEffectKind::filter, ClipEffectKind::reverse } },
            { "Mastering",  { ClipEffectKind::makeMono, ClipEffectKind::normalise, ClipEffectKind::invert } }
        };

        for (auto& section : sections)
        {
            menu.addSectionHeader (TRANS (section.name));

            for (auto kind : section.kinds)
                menu.addItem ((int) kind, getKindDisplayName (kind), true, false);
        }
    }

    //==============================================================================
    void ClipEffect::treeChanged()
    {
        clipEffects.cancelClipRender();
        clipEffects.restartSettleTimer();
    }

    ClipEffect::ClipEffectRenderJob::Ptr ClipEffect::createRenderJob (const AudioFile&, double)
    {
        return {};
    }

    juce::int64 ClipEffect::getOwnSettingsHash() const
    {
        return hashStateTree (0, state);
    }

    //==============================================================================
    juce::int64 ClipEffect::getChainHash() const
    {
        const auto parent = state.getParent();
        const int index = parent.isValid() ? parent.indexOf (state) : -1;

        auto h = (juce::int64) index ^ (juce::int64) getClip().itemID.getRawID();

        for (int j = 0; j <= index; ++j)
            if (auto* effect = clipEffects.findEffectForTree (parent.getChild (j)))
                h ^= wrappingMultiply (effect->getOwnSettingsHash(), j + 1);

        // The same settings over a different input give different audio: a take switch,
        // a new comp or an edited source must not find the old files.
        return h ^ clipEffects.getInputIdentityHash();
    }

    AudioFile ClipEffect::getInputFile()
    {
        const auto parent = state.getParent();
        const int index = parent.isValid() ? parent.indexOf (state) : -1;

        if (index > 0)
            if (auto* previous = clipEffects.findEffectForTree (parent.getChild (index - 1)))
                return previous->getOutputFile();

        return AudioFile (edit.engine, getClip().getOriginalSourceFile());
    }

    AudioFile ClipEffect::getOutputFile()
    {
        if (destination.getHash() == 0)
            destination = TemporaryFileManager::getFileForCachedRender (edit, "proxy_", (juce::uint64) getChainHash());

        return destination;
    }
}
