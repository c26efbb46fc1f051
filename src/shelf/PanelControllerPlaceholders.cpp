// Plain stand-ins for work that other areas of the shelf do. Each area replaces its functions here by its
// own definitions in its PanelController<Area>.cpp and deletes them from this file.
#include "shelf/PanelController.h"

#include "app/AppModel.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/ShelfScrollView.h"
#include "theme/LogoView.h"
#include "theme/MascotView.h"
#include "theme/SearchBox.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

namespace velmo {


// --- Drag out -------------------------------------------------------------------------------------------------------

} // namespace velmo
