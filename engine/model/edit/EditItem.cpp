#include "engine/model/edit/EditItem.h"
#include "engine/model/edit/Edit.h"

namespace quellmark::engine
{
    EditItem::EditItem (Edit& e, const juce::ValueTree& v)
        : edit (e),
          itemID ([&e, v]
                  {
                      auto tree = v;
                      return EditItemID::readOrCreateNewID (e, tree);
                  }())
    {
    }

    EditItem::EditItem (EditItemID id, Edit& e)
        : edit (e), itemID (id)
    {
    }

    juce::String EditItem::getName() const
    {
        return {};
    }
}
