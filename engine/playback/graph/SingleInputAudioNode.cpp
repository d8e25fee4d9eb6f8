#include "engine/playback/graph/SingleInputAudioNode.h"

namespace quellmark::engine
{
    SingleInputAudioNode::SingleInputAudioNode (std::unique_ptr<AudioNode> inputNode)
        : input (std::move (inputNode))
    {
        jassert (input != nullptr);
    }

    SingleInputAudioNode::~SingleInputAudioNode() = default;

    void SingleInputAudioNode::getNodeProperties (NodeProperties& props)    { input->getNodeProperties (props); }
    void SingleInputAudioNode::prepareNodeToPlay (const NodePlayInfo& info) { input->prepareNodeToPlay (info); }

    bool SingleInputAudioNode::shouldStayInTree (bool keepAudio, bool keepMidi)
    {
        return input->shouldStayInTree (keepAudio, keepMidi);
    }

    void SingleInputAudioNode::releaseNodeResources()                       { input->releaseNodeResources(); }

    void SingleInputAudioNode::visitTree (const std::function<void (AudioNode&)>& visitor)
    {
        visitor (*this);
        input->visitTree (visitor);
    }

    Plugin* SingleInputAudioNode::pluginOfNode()                            { return input->pluginOfNode(); }
    void SingleInputAudioNode::beforeBlock (const BlockRenderContext& rc)   { input->beforeBlock (rc); }
    bool SingleInputAudioNode::isReady()                                    { return input->isReady(); }
    void SingleInputAudioNode::renderReplacing (const BlockRenderContext& rc) { input->renderReplacing (rc); }
    void SingleInputAudioNode::renderMixing (const BlockRenderContext& rc)  { input->renderMixing (rc); }
}
