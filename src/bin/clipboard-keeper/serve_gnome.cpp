// The keeper's GNOME serving path: owns the clipboard through a remote-desktop session of its
// own, so that every form the program offered stays pasteable (mutter alone keeps only the
// plain text of a session that ended).

#include "common/gnome/clipboard.h"
#include "common/gnome/selection_owner.h"
#include "serve.h"
#include "serve_token.h"

namespace keeper {

int serve_gnome(std::span<char* const> arguments,
                std::shared_ptr<const common::clipboard::Content> content) {
  return serve_while_handed_over<common::gnome::SelectionOwner>(arguments, std::move(content),
                                                                common::gnome::current_types);
}

}  // namespace keeper
