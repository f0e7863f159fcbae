/*
 * Supplies one JSON string from which tests build a canvas, the pop-up that fills it, and the
 * curtain, two position markers and window below it. The component's fields are paths that start
 * at the object carrying it, so they and the child names form one contract.
 */
#pragma once
// Test fixture shared by the pop-up's and the notices' tests: the pop-up as the main scene builds
// it, reduced to the parts it binds.

namespace kelvara::testing {

// Renaming or moving a child means changing its path too: "./Window/Title" needs a Title directly
// under Window, which sits beside Curtain. HidePosition lies 1500 units below ShowPosition. The
// raw string ends at the first closing parenthesis followed by a quote, so no text inside may
// contain that pair.
inline constexpr const char* kPopUpJson = R"({
  "name": "PopUpCanvas", "components": [{"type": "Engine.UI.Canvas"}],
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
  "children": [{
    "name": "PopUp",
    "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
    "components": [{"type": "Zemora.KelvaraApp.Notifications.PopUp", "fields": {
      "window": "./Window", "showPosition": "./ShowPosition", "hidePosition": "./HidePosition",
      "title": "./Window/Title", "message": "./Window/Message", "confirmBtn": "./Window/Confirm",
      "cancelBtn": "./Window/Cancel", "okayBtn": "./Window/Okay", "curtain": "./Curtain"}}],
    "children": [
      {"name": "Curtain", "components": [{"type": "Engine.UI.Image", "fields": {"color": "#00000000"}},
                                         {"type": "Zemora.KelvaraApp.UIElements.Curtain"}]},
      {"name": "ShowPosition", "rect": {"anchoredPosition": [0, 0]}},
      {"name": "HidePosition", "rect": {"anchoredPosition": [0, -1500]}},
      {"name": "Window", "children": [
        {"name": "Title", "components": [{"type": "Engine.UI.Text"}]},
        {"name": "Message", "components": [{"type": "Engine.UI.Text"}]},
        {"name": "Confirm", "components": [{"type": "Engine.UI.Button"}],
         "children": [{"name": "Label", "components": [{"type": "Engine.UI.Text"}]}]},
        {"name": "Cancel", "components": [{"type": "Engine.UI.Button"}],
         "children": [{"name": "Label", "components": [{"type": "Engine.UI.Text"}]}]},
        {"name": "Okay", "components": [{"type": "Engine.UI.Button"}],
         "children": [{"name": "Label", "components": [{"type": "Engine.UI.Text"}]}]}
      ]}
    ]
  }]
})";

}  // namespace kelvara::testing
