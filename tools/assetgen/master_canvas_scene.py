#!/usr/bin/env python3
"""Writes the master canvas of resources/Scenes/Main.json: background, reconnect screen, return
button, bottom menu, loading overlay, dialogs, toast, pop-up and the tutorial root. Children of
the master canvas that are not listed here (the screens) are kept where they are, between the
background and the layers drawn over them. Run it again after changing the layout below."""
import json
import pathlib
import sys

INK, SECONDARY, ACCENT, DIVIDER = "#1E1E24", "#646464", "#FF5E24", "#D9D9D9"
BACKGROUND, PANEL = "#F6F1EA", "#FFFFFF"


def full(left=0, bottom=0, right=0, top=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [left, bottom], "offsetMax": [-right, -top]}


def at(anchor, pos, size, pivot=None):
    r = {"anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos, "sizeDelta": size}
    if pivot:
        r["pivot"] = pivot
    return r


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def image(color=PANEL, sprite=None, border=None, raycast=False, **extra):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
    if border:
        f["border"] = border
        f["type"] = "Sliced"
    f.update(extra)
    return comp("Engine.UI.Image", **f)


def text(value, size, color=INK, bold=False, align="MiddleCenter", min_size=None, wrap=True):
    f = {"text": value, "fontSize": size, "color": color, "alignment": align, "wrap": wrap,
         "raycastTarget": False, "lineSpacing": 1.25}
    if bold:
        f["bold"] = True
    if min_size:
        f.update({"autoSize": True, "minSize": min_size, "maxSize": size})
    return comp("Engine.UI.Text", **f)


def bound(text_component):
    """A text with its localization binding (the key is set by whoever fills it)."""
    return [text_component, comp("Zemora.KelvaraApp.Core.Localization.TextLocalization")]


def node(name, rect, components=(), children=(), active=True):
    n = {"name": name, "rect": rect}
    if not active:
        n["active"] = False
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


PILL = {"sprite": "Sprites/Pill", "border": [60, 60, 60, 60]}
PANEL24 = {"sprite": "Sprites/RoundedPanel", "border": [24, 24, 24, 24]}


def shadow():
    # 8 down, 24 blur: the shadow sprite's edge fades over 24 units outside the window.
    return node("Shadow", full(-24, -32, -24, -16),
                [image("#FFFFFF", "Sprites/Shadow", [48, 48, 48, 48])])


def button(name, label, rect, primary=True):
    children = []
    if not primary:
        children.append(node("Outline", full(), [image(ACCENT, "Sprites/PillOutline", [60, 60, 60, 60])]))
    children.append(node("Label", full(32, 0, 32, 0),
                         bound(text(label, 40, PANEL if primary else ACCENT, bold=True, min_size=28, wrap=False))))
    return node(name, rect, [image(ACCENT if primary else PANEL, raycast=True, **PILL),
                             comp("Engine.UI.Button", colors={"pressedColor": "#E0E0E0"})], children)


def dialog(name, title, description, button_label, host=False):
    """A centred window like the pop-up's, for the overlay controller's dialogs."""
    content = [
        shadow(),
        node("Panel", full(), [image(PANEL, raycast=True, **PANEL24)]),
        node("ErrorTitleTxt", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                               "offsetMin": [64, -184], "offsetMax": [-64, -64]},
             [text(title, 48, bold=True, min_size=36)]),
        node("ErrorDescriptionTxt", full(64, 280 if host else 216, 64, 208),
             [text(description, 36, min_size=28)]),
    ]
    if host:
        content.append(node("ErrorHostTxt", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                             "offsetMin": [64, 208], "offsetMax": [-64, 264]},
                            [text("", 28, SECONDARY, min_size=20)]))
    content.append(button("NextScreenButtonClickableArea", button_label, at([0.5, 0], [0, 124], [480, 120])))
    return node(name, full(), [image("#00000080", raycast=True)],
                [node("Content", at([0.5, 0.5], [0, 0], [936, 680]), [], content)], active=False)


def master_canvas_parts():
    before = [node("Background", full(), [image(BACKGROUND)])]

    reconnect = node("ReconnectView", full(), [
        comp("TiraloUI.ScreenTransitionController", transitionType=2),
        comp("Zemora.KelvaraApp.Views.ReconnectView", navigation=0),
        image(BACKGROUND, raycast=True),
    ], [node("Content", full(48, 96, 48, 96), [], [
        node("Icon", at([0.5, 0.5], [0, 380], [288, 288]), [image(ACCENT, "Sprites/IconNoConnection")]),
        node("TitleTxt", at([0.5, 0.5], [0, 150], [984, 96]),
             [text("Connection lost", 64, bold=True, min_size=44)]),
        node("DescriptionTxt", at([0.5, 0.5], [0, -10], [888, 200]),
             [text("Oops, something wrong happened. Try to reconnect.", 36, SECONDARY, min_size=28)]),
        button("NextScreenButtonClickableArea", "Retry", at([0.5, 0.5], [0, -220], [600, 120])),
    ])], active=False)

    items = [("CardsButton", "Cards", "menu_cards", "IconCards"),
             ("MissionsButton", "Missions", "menu_missions", "IconMissions"),
             ("TimelineButton", "Timeline", "menu_timeline", "IconTimeline"),
             ("TeamsButton", "Teams", "menu_teams", "IconTeams"),
             ("ProfileButton", "Profile", "menu_profile", "IconProfile")]
    width = 1080 / len(items)
    buttons = []
    for i, (name, label, key, icon) in enumerate(items):
        color = ACCENT if i == 0 else SECONDARY
        buttons.append(node(name, {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0.5, 0.5],
                                   "anchoredPosition": [width * (i + 0.5), 0], "sizeDelta": [width, 0]},
                            [image("#FFFFFF00", raycast=True), comp("Engine.UI.Button", transition="None")],
                            [node("Icon", at([0.5, 1], [0, -60], [64, 64]), [image(color, "Sprites/" + icon)]),
                             node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                            "offsetMin": [4, 16], "offsetMax": [-4, 56]},
                                  [text(label, 28, color, min_size=20, wrap=False),
                                   comp("Zemora.KelvaraApp.Core.Localization.TextLocalization",
                                        LocalizationKey=key)])]))
    menu = node("BottomNavigationMenu", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                         "anchoredPosition": [0, 0], "sizeDelta": [0, 160]}, [
        comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=10),
        comp("Engine.UI.CanvasGroup"),
        comp("TiraloUI.NavigationMenu", teamsButton="./Container/TeamsButton",
             activeColor=ACCENT, inactiveColor=SECONDARY),
        image(PANEL, raycast=True),
    ], [node("Divider", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                         "anchoredPosition": [0, 0], "sizeDelta": [0, 2]}, [image(DIVIDER)]),
        # The buttons share the width, so the one a single-player challenge hides leaves no gap.
        node("Container", full(), [comp("Engine.UI.HorizontalLayoutGroup", childAlignment="MiddleCenter",
                                        childControlWidth=True, childControlHeight=True,
                                        childForceExpandWidth=True, childForceExpandHeight=True)],
             buttons)])

    back = node("ReturnButton", at([0, 1], [48, -96], [96, 96], pivot=[0, 1]), [
        comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=10),
        image("#FFFFFF", "Sprites/Circle", raycast=True),
        comp("Engine.UI.Button", colors={"pressedColor": "#E0E0E0"}),
        comp("Zemora.KelvaraApp.Views.ReturnButton"),
    ], [node("Icon", full(20, 20, 20, 20), [image(INK, "Sprites/IconBack")])], active=False)

    spin = {"name": "Loading", "clip": {"length": 0.9, "loop": True, "tracks": [
        {"path": "Panel/Spinner", "property": "rotation", "times": [0, 0.9], "values": [0, -360]}]}}
    overlay = node("LoadBarCanvas", full(), [
        comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=30),
        comp("Engine.UI.CanvasGroup", alpha=0, blocksRaycasts=False, interactable=False),
        comp("Engine.UI.Animator", states=[spin]),
        comp("Zemora.KelvaraApp.Views.UILoadingOverlay"),
        image("#F6F1EACC", raycast=True),
    ], [node("Panel", at([0.5, 0.5], [0, 0], [288, 288]), [], [
        shadow(),
        node("Background", full(), [image(PANEL, **PANEL24)]),
        node("Track", at([0.5, 0.5], [0, 24], [128, 128]), [image(DIVIDER, "Sprites/Ring")]),
        node("Spinner", at([0.5, 0.5], [0, 24], [128, 128]), [image(ACCENT, "Sprites/Spinner")]),
        node("Label", at([0.5, 0], [0, 40], [256, 56]), [text("Loading", 28, SECONDARY, wrap=False)]),
    ])])

    dialogs = node("OverlayCanvas", full(), [comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=40)], [
        dialog("ErrorDialog", "Error", "", "OK"),
        dialog("NoInternetDialog", "No internet", "Please check your connection and try again.", "Try again"),
    ])

    # The toast slides up to just under the status area and the return button's row.
    toast = node("ToastCanvas", full(), [comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=45)], [
        node("ToastArea", full(0, 0, 0, 96), [], [
            node("Toast", {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                           "anchoredPosition": [0, -120], "sizeDelta": [984, 120]}, [
                image("#2E9E6A", raycast=False, **PILL),
                comp("Zemora.KelvaraApp.Notifications.PopUpLocal"),
            ], [node("Text", full(48, 0, 48, 0), [text("", 36, PANEL, bold=True, min_size=28)])], active=False)])])

    window = node("Window", at([0.5, 0.5], [0, 0], [936, 640]), [], [
        shadow(),
        node("Panel", full(), [image(PANEL, raycast=True, **PANEL24)]),
        node("Title", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                       "offsetMin": [64, -184], "offsetMax": [-64, -64]}, bound(text("", 48, bold=True, min_size=36))),
        node("Message", full(64, 224, 64, 200), bound(text("", 36, min_size=28))),
        button("CancelButton", "", at([0.5, 0], [-208, 124], [392, 120]), primary=False),
        button("ConfirmButton", "", at([0.5, 0], [208, 124], [392, 120])),
        button("OkayButton", "", at([0.5, 0], [0, 124], [480, 120])),
    ])
    popup = node("PopUpCanvas", full(), [comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=50)], [
        node("PopUp", full(), [
            comp("Zemora.KelvaraApp.Notifications.PopUp", window="./Window", showPosition="./ShowPosition",
                 hidePosition="./HidePosition", title="./Window/Title", message="./Window/Message",
                 confirmBtn="./Window/ConfirmButton", cancelBtn="./Window/CancelButton",
                 okayBtn="./Window/OkayButton", curtain="./Curtain", tweenDuration=0.5),
        ], [
            node("Curtain", full(), [image("#00000000", raycast=True),
                                     comp("Engine.UI.CanvasGroup", alpha=0.5),
                                     comp("Zemora.KelvaraApp.UIElements.Curtain")]),
            node("ShowPosition", at([0.5, 0.5], [0, 0], [8, 8])),
            node("HidePosition", at([0.5, 0.5], [0, -1500], [8, 8])),
            window,
        ])])

    tutorial = node("Tutorial", full(), active=False)
    after = [reconnect, menu, back, overlay, dialogs, toast, popup, tutorial]
    return before, after


# ---- Overlay controller, version gate, push dialog and developer panel (their own block).
def push_dialog():
    """The hosted push service's dialog: who is subscribed and what the last message carried."""
    body = node("Scroll View", full(64, 216, 64, 240), [comp("Engine.UI.ScrollRect", content="./Viewport/Content",
                                                              vertical=True, horizontal=False)], [
        node("Viewport", full(), [image("#FFFFFF00", raycast=True), comp("Engine.UI.Mask")], [
            node("Content", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                             "offsetMin": [0, -600], "offsetMax": [0, 0]},
                 [], [node("PushDescriptionTxt", full(), [text("", 28, SECONDARY, align="UpperLeft")])])])])
    content = [
        shadow(),
        node("Panel", full(), [image(PANEL, raycast=True, **PANEL24)]),
        node("TitleTxt", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                          "offsetMin": [64, -152], "offsetMax": [-64, -64]},
             [text("Push notifications", 48, bold=True, min_size=36)]),
        node("PushPlayerIdTxt", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                 "offsetMin": [64, -224], "offsetMax": [-64, -160]},
             [text("", 28, SECONDARY, min_size=20, wrap=False)]),
        body,
        button("CloseButton", "Close", at([0.5, 0], [0, 124], [480, 120])),
    ]
    return node("PushDialog", full(), [image("#00000080", raycast=True)],
                [node("Content", at([0.5, 0.5], [0, 0], [936, 1080]), [], content)], active=False)


def pause_menu():
    """The developer information panel: build, server, player and device, for development builds."""
    content = [
        shadow(),
        node("Panel", full(), [image(PANEL, raycast=True, **PANEL24)]),
        node("TitleTxt", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                          "offsetMin": [64, -152], "offsetMax": [-64, -64]},
             [text("Developer", 48, bold=True, min_size=36)]),
        node("DescriptionTxt", full(64, 216, 64, 168), [text("", 28, INK, align="UpperLeft", min_size=18)]),
        button("CloseButton", "Close", at([0.5, 0], [0, 124], [480, 120])),
    ]
    return node("PauseMenu", full(), [image("#00000080", raycast=True)],
                [node("Content", at([0.5, 0.5], [0, 0], [984, 1600]), [], content)], active=False)


def add_overlay_version_push(roots, canvas):
    for child in canvas["children"]:
        if child.get("name") == "OverlayCanvas":
            child["components"] = [c for c in child["components"]
                                   if c["type"] != "Zemora.KelvaraApp.Core.OverlayController"]
            child["components"].append(comp("Zemora.KelvaraApp.Core.OverlayController",
                                             _errorDialog="./ErrorDialog", _noInternetDialog="./NoInternetDialog"))
            child["children"] = [c for c in child["children"] if c.get("name") != "PushDialog"] + [push_dialog()]
    main_canvas = node("MainCanvas", {"screenCanvas": True},
                       [comp("Engine.UI.Canvas", overrideSorting=True, sortingOrder=42)],
                       [dialog("VersionDialog", "Version", "", "Reset", host=True), pause_menu()])
    others = [r for r in roots if r.get("name") != "MainCanvas"]
    at_index = next((i for i, r in enumerate(others) if r.get("name") == "MasterCanvas"), len(others)) + 1
    roots[:] = others[:at_index] + [main_canvas] + others[at_index:]
    configuration = next((r for r in roots if r.get("name") == "Configuration"), None)
    if configuration is not None:
        kids = [c for c in configuration.get("children", [])
                if c.get("name") not in ("VersionController", "PushNotificationController")]
        kids.append({"name": "VersionController",
                     "components": [comp("Zemora.KelvaraApp.Core.VersionController", checkWhenConnected=True)]})
        kids.append({"name": "PushNotificationController",
                     "components": [comp("Zemora.KelvaraApp.Notifications.PushNotificationController",
                                         pushDialog="MasterCanvas/OverlayCanvas/PushDialog")]})
        configuration["children"] = kids


def main():
    path = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parents[2] / "resources/Scenes/Main.json")
    scene = json.loads(path.read_text())
    roots = scene["roots"]
    canvas = next((r for r in roots if r.get("name") == "MasterCanvas"), None)
    if canvas is None:
        canvas = {"name": "MasterCanvas"}
        roots.append(canvas)
    before, after = master_canvas_parts()
    # The tutorial fills its own root: an existing one is kept as it is.
    existing = {c.get("name"): c for c in canvas.get("children", [])}
    after = [existing.get("Tutorial", n) if n["name"] == "Tutorial" else n for n in after]
    ours = {n["name"] for n in before + after}
    others = [c for c in canvas.get("children", []) if c.get("name") not in ours]
    canvas["rect"] = {"screenCanvas": True}
    # The pop-up preview shortcut sits on the canvas, which stays active while the pop-up is hidden.
    canvas["components"] = [comp("Engine.UI.Canvas", sortingOrder=0), comp("TiraloUI.MasterCanvas"),
                            comp("Zemora.KelvaraApp.Notifications.PopUpPreviewShortcut")]
    canvas["children"] = before + others + after
    # The menu's buttons open these screens, once all of them are in the scene.
    screens = ["HandView", "MissionAndQuestView", "TimelineView", "TeamScoreView", "ProfileView"]
    present = {c.get("name") or c.get("prefab", "").rsplit("/", 1)[-1] for c in others}
    if all(name in present for name in screens):
        for child in canvas["children"]:
            if child.get("name") == "BottomNavigationMenu":
                for c in child["components"]:
                    if c["type"] == "TiraloUI.NavigationMenu":
                        c["fields"]["views"] = ["MasterCanvas/" + name for name in screens]
    # The views controller lives beside the context (start-up finds it there).
    context = next((r for r in roots if r.get("name") == "AppContext"), None)
    if context is not None:
        types = [c["type"] for c in context.setdefault("components", [])]
        if "Zemora.KelvaraApp.Views.ViewsController" not in types:
            at_index = types.index("Zemora.KelvaraApp.Core.Config") + 1 if "Zemora.KelvaraApp.Core.Config" in types else len(types)
            context["components"].insert(at_index, comp("Zemora.KelvaraApp.Views.ViewsController"))
    add_overlay_version_push(roots, canvas)
    path.write_text(json.dumps(scene, indent=2) + "\n")


if __name__ == "__main__":
    main()
