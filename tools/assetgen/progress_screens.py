#!/usr/bin/env python3
"""Writes the templates of the missions and quests, timeline and team score screens:
resources/Prefabs/Screens/{MissionAndQuestView,TimelineView,TeamScoreView}.json and the cards and
rows they fill in resources/Prefabs/ProgressScreens/. Run it again after changing the layout."""
import json
import pathlib

# The shapes every screen shares come from the master canvas's generator.
from master_canvas_scene import (ACCENT, BACKGROUND, DIVIDER, INK, PANEL, PANEL24, PILL, SECONDARY, at, comp, full,
                                 image, node)

TRACK = "#EDE6DC"
TEMPLATES = "Prefabs/ProgressScreens/"


def top_band(top, height, left=0, right=0):
    """A band hanging from the top edge: `top` units down, `height` high."""
    return {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
            "offsetMin": [left, -(top + height)], "offsetMax": [-right, -top]}


def top_left(x, y, w, h):
    return at([0, 1], [x, -y], [w, h], pivot=[0, 1])


def top_right(x, y, w, h):
    return at([1, 1], [-x, -y], [w, h], pivot=[1, 1])


def text(value, size, color=INK, bold=False, align="MiddleLeft", min_size=None, wrap=True):
    f = {"text": value, "fontSize": size, "color": color, "alignment": align, "wrap": wrap,
         "raycastTarget": False, "lineSpacing": 1.25}
    if bold:
        f["bold"] = True
    if min_size:
        f.update({"autoSize": True, "minSize": min_size, "maxSize": size})
    return comp("Engine.UI.Text", **f)


def bound(key, *args, **kw):
    return [text(key, *args, **kw), comp("Zemora.KelvaraApp.Core.Localization.TextLocalization", LocalizationKey=key)]


def vertical(spacing, padding, control_height=True):
    return comp("Engine.UI.VerticalLayoutGroup", spacing=spacing, padding=padding, childControlWidth=True,
                childControlHeight=control_height, childForceExpandWidth=True, childForceExpandHeight=False,
                childAlignment="UpperCenter")


def fitter():
    return comp("Engine.UI.ContentSizeFitter", verticalFit="PreferredSize")


def hanging_content(name, components):
    return node(name, {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, 0],
                       "sizeDelta": [0, 0]}, components)


def scroll_view(name, content_name, content_components, extra=(), content_children=()):
    content = hanging_content(content_name, content_components)
    if content_children:
        content["children"] = list(content_children)
    return node(name, full(), [comp("Engine.UI.ScrollRect", content="./Viewport/" + content_name,
                                    viewport="./Viewport", horizontal=False, movementType="Elastic"), *extra],
                [node("Viewport", full(), [image("#FFFFFF00", raycast=True), comp("Engine.UI.RectMask2D")],
                      [content])])


def progress_bar(name, rect, label_key=None, active=True):
    children = [
        node("Track", full(0, 0, 112, 0), [image(TRACK, **PILL)]),
        node("Bar", full(0, 0, 112, 0), [image(ACCENT, type="Filled", fillMethod="Horizontal", fillAmount=0)]),
        node("PercentText", {"anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5],
                             "anchoredPosition": [0, 0], "sizeDelta": [96, 48]},
             [text("0%", 28, INK, bold=True, align="MiddleRight", wrap=False)]),
    ]
    if label_key:  # filled by the row's code
        children.append(node("Label", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 0],
                                       "anchoredPosition": [0, 8], "sizeDelta": [0, 40]},
                             [text("", 28, SECONDARY, min_size=22, wrap=False)]))
    return node(name, rect, [comp("TiraloUI.ProgressBar", duration=1, ease=8)], children, active=active)


def screen_title(key):
    return node("TitleTxt", top_band(96, 96, 48, 48), bound(key, 64, INK, bold=True, min_size=44, wrap=False))


def tab_strip(keys, pages):
    return node("TabController", at([0.5, 1], [0, -(216 + 69)], [1037, 138]),
                [comp("TiraloUI.Tabs.TabsController", templatePath=TEMPLATES + "TabButton", indicator="./Indicator",
                      indicatorType=1, indicatorEasing=8, elementType=1, options=keys, pages=pages)],
                [node("Indicator", at([0.5, 0.5], [0, 0], [345, 138]), [],
                      [node("Bar", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                    "offsetMin": [40, 0], "offsetMax": [-40, 8]}, [image(ACCENT)])])])


def tab_divider():
    # Beside the strip, not in it: the strip rebuilds its children.
    return node("TabDivider", top_band(216 + 138, 2, 0, 0), [image(DIVIDER)])


TABS_TOP = 216 + 138 + 8


def view(name, view_type, fields, children):
    return node(name, full(), [
        comp("TiraloUI.ScreenTransitionController", transitionType=2),
        comp("Engine.UI.CanvasGroup"),
        comp(view_type, navigation=2, **fields),
        image(BACKGROUND, raycast=True),
    ], children, active=False)


# ---- templates ------------------------------------------------------------------------------

def tab_button():
    return node("TabButton", at([0.5, 0.5], [0, 0], [345, 138]),
                [image("#FFFFFF00", raycast=True), comp("TiraloUI.Tabs.TabElement")],
                [node("Icon", at([0.5, 0.5], [0, 0], [69, 69]), [image(INK)], active=False),
                 node("Label", at([0.5, 0.5], [0, 0], [300, 69]),
                      [text("", 40, INK, bold=True, align="MiddleCenter", min_size=26, wrap=False)])])


def objective_row():
    return node("Objective", at([0.5, 1], [0, 0], [888, 88]),
                [comp("Engine.UI.LayoutElement", preferredHeight=88, minHeight=88),
                 comp("Zemora.KelvaraApp.Views.MissionsAndQuests.Objective")],
                [node("CheckMark", at([0, 0.5], [20, 0], [40, 40]), [image(DIVIDER, "Sprites/Circle")],
                      [node("Tick", full(), [text("✓", 26, PANEL, bold=True, align="MiddleCenter", wrap=False)])]),
                 node("Text", full(64, 4, 0, 4), [text("", 32, INK, min_size=24)]),
                 node("Divider", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                  "offsetMin": [64, 0], "offsetMax": [0, 2]}, [image(DIVIDER)])])


def card_quest():
    return node("CardQuest", at([0.5, 1], [0, 0], [984, 250]), [
        image(PANEL, raycast=True, **PANEL24),
        comp("Engine.UI.CanvasGroup"),
        comp("Zemora.KelvaraApp.Views.MissionsAndQuests.CardQuest", collapsedHeight=250,
             objectiveTemplate=TEMPLATES + "Objective"),
    ], [
        node("Title", top_band(32, 60, 48, 136), [text("", 44, INK, bold=True, min_size=32, wrap=False)]),
        node("Description", top_band(308, 40, 48, 48), [text("", 32, INK, align="UpperLeft"),
                                                       comp("Engine.UI.CanvasGroup", alpha=0)]),
        node("TimeLeft", top_band(96, 40, 48, 136), [text("", 28, SECONDARY, wrap=False, min_size=22)]),
        node("Arrow", at([1, 1], [-72, -66], [64, 64]), [image("#FFFFFF00")],
             [node("Glyph", full(), [text("▼", 30, SECONDARY, align="MiddleCenter", wrap=False)])]),
        progress_bar("ProgressBar", top_band(156, 28, 48, 48)),
        node("PlayersInfo", top_left(32, 192, 800, 96), [image("#FFFFFF00", raycast=True),
                                                       comp("Engine.UI.Button", transition="None")],
             [node("Text", full(16, 0, 0, 0), [text("", 32, ACCENT, bold=True, min_size=24, wrap=False)])]),
        node("ObjectivesContainer", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                     "anchoredPosition": [0, -546], "sizeDelta": [-96, 0]},
             [vertical(0, [0, 0, 0, 0]), fitter(), comp("Engine.UI.CanvasGroup", alpha=0)]),
    ])


def player_info():
    return node("PlayerInfo", at([0.5, 1], [0, 0], [888, 112]),
                [comp("Zemora.KelvaraApp.Views.MissionsAndQuests.PlayerInfo")],
                [node("Avatar", at([0, 0.5], [64, 0], [88, 88], pivot=[0, 0.5]), [image(PANEL, "Sprites/Circle")]),
                 node("NickName", full(176, 0, 0, 0), [text("", 36, INK, min_size=26, wrap=False)])])


def objective_contribution():
    return node("ObjectiveContribution", at([0.5, 1], [0, 0], [888, 175]), [
        comp("Zemora.KelvaraApp.Views.MissionsAndQuests.ObjectiveContribution", playerTemplate=TEMPLATES + "PlayerInfo",
             container="./Players"),
    ], [
        node("CheckMark", top_left(0, 36, 48, 48), [image(DIVIDER, "Sprites/Circle")],
             [node("Tick", full(), [text("✓", 30, PANEL, bold=True, align="MiddleCenter", wrap=False)])]),
        node("Text", top_band(16, 88, 72, 0), [text("", 36, INK, bold=True, min_size=26)]),
        node("Players", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                         "anchoredPosition": [0, -128], "sizeDelta": [0, 0]},
             [vertical(0, [0, 0, 0, 0], control_height=False), fitter()]),
        node("Divider", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                         "offsetMin": [0, 8], "offsetMax": [0, 10]}, [image(DIVIDER)]),
    ])


def timeline_card(kind):
    type_ = "Zemora.KelvaraApp.Views.Timeline." + kind
    children = [
        node("Avatar", top_left(40, 40, 112, 112), [image(PANEL, "Sprites/Circle")]),
        node("Title", top_band(32, 52, 184, 48), [text("", 36, INK, bold=True, min_size=28, wrap=False)]),
        node("DateTime", top_band(88, 36, 184, 48), [text("", 26, SECONDARY, min_size=20, wrap=False)]),
        node("Description", top_band(132, 88, 184, 48), [text("", 32, INK, align="UpperLeft", min_size=24)]),
    ]
    if kind == "CardTimelineCardPlayed":
        children += [
            node("SuperPower", {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "anchoredPosition": [184, 28], "sizeDelta": [300, 44]},
                 [text("", 28, SECONDARY, min_size=20, wrap=False)]),
            node("SuperPowerName", {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                    "anchoredPosition": [492, 28], "sizeDelta": [220, 44]},
                 [text("", 28, INK, bold=True, min_size=20, wrap=False)]),
            node("Sings", {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                           "anchoredPosition": [-120, 28], "sizeDelta": [160, 44]},
                 [text("", 28, SECONDARY, align="MiddleRight", min_size=20, wrap=False)]),
            node("SingsCount", {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                "anchoredPosition": [-48, 28], "sizeDelta": [64, 44]},
                 [text("", 32, ACCENT, bold=True, align="MiddleRight", wrap=False)]),
        ]
    return node(kind, at([0.5, 1], [0, 0], [984, 300]),
                [image(PANEL, raycast=False, **PANEL24), comp("Engine.UI.LayoutElement", preferredHeight=300,
                                                               minHeight=300), comp(type_)], children)


def team_row():
    return node("TeamScoreContainer", at([0.5, 1], [0, 0], [984, 344]), [
        image(PANEL, **PANEL24),
        comp("Engine.UI.LayoutElement", preferredHeight=344, minHeight=344),
        comp("Zemora.KelvaraApp.Views.TeamScore.TeamScoreContainer"),
    ], [
        node("PlaceBadge", top_left(40, 40, 96, 96), [image(BACKGROUND, "Sprites/Circle")]),
        node("Place", top_left(40, 40, 96, 96), [text("", 44, INK, bold=True, align="MiddleCenter", wrap=False)]),
        node("TeamName", top_band(36, 56, 168, 300), [text("", 44, INK, bold=True, min_size=30, wrap=False)]),
        node("TeamDescription", top_band(96, 40, 168, 300), [text("", 30, SECONDARY, min_size=22, wrap=False)]),
        node("Points", top_right(40, 36, 252, 56), [text("", 36, INK, bold=True, align="MiddleRight", min_size=26,
                                                        wrap=False)]),
        node("MyTeamBackground", top_right(40, 100, 200, 52), [image(ACCENT, **PILL)]),
        node("MyTeamText", top_right(40, 100, 200, 52),
             [text("", 28, PANEL, bold=True, align="MiddleCenter", min_size=20, wrap=False)]),
        progress_bar("ProgressBar", top_band(200, 24, 168, 40), "score_missions_progress_label"),
        progress_bar("UserContributionProgressBar", top_band(284, 24, 168, 40), "score_your_contribution_label"),
    ])


# ---- screens --------------------------------------------------------------------------------

def gallery_page(name, gallery):
    return node(name, full(), [], [scroll_view("Scroll View", gallery, [
        vertical(24, [48, 48, 16, 64], control_height=False), fitter(),
        comp("TiraloUI.CardsGallery", cardTemplate=TEMPLATES + "CardQuest")])])


def missions_view():
    sheet = node("ContributionScreen", full(0, 0, 0, 240), [
        comp("Engine.UI.CanvasGroup", alpha=0),
        comp("TiraloUI.ScreenTransitionController", transitionType=1),
        comp("Zemora.KelvaraApp.Views.MissionsAndQuests.ContributionScreen",
             rowTemplate=TEMPLATES + "ObjectiveContribution", rowsContainer="./ContributionInfo/Scroll View/Viewport/Content"),
        image(PANEL, raycast=True, **PANEL24),
    ], [
        node("ContributionInfo", full(48, 0, 48, 48), [], [
            node("Title", top_band(0, 96, 0, 112), [text("", 48, INK, bold=True, min_size=34, wrap=False)]),
            node("Scroll View", full(0, 0, 0, 120), [comp("Engine.UI.ScrollRect", content="./Viewport/Content",
                                                          viewport="./Viewport", horizontal=False)],
                 [node("Viewport", full(), [image("#FFFFFF00", raycast=True), comp("Engine.UI.RectMask2D")],
                       [hanging_content("Content", [vertical(24, [0, 0, 0, 200], control_height=False), fitter()])])]),
        ]),
        node("CloseButton", top_right(24, 24, 120, 120), [image("#FFFFFF00", raycast=True),
                                                         comp("Engine.UI.Button", transition="None")],
             [node("Glyph", full(), [text("✕", 48, SECONDARY, align="MiddleCenter", wrap=False)])]),
    ], active=False)
    score_button = node("TeamscoreButton", top_right(48, 96, 336, 96), [
        image(PANEL, raycast=True, **PILL), comp("Engine.UI.Button", colors={"pressedColor": "#E0E0E0"})], [
        node("Outline", full(), [image(ACCENT, "Sprites/PillOutline", [60, 60, 60, 60])]),
        node("Label", full(24, 0, 24, 0), bound("missions_and_quests_team_score_button", 34, ACCENT, bold=True,
                                                align="MiddleCenter", min_size=24, wrap=False))])
    title = screen_title("missions_and_quests_title")
    title["rect"] = top_band(96, 96, 48, 408)
    return view("MissionAndQuestView", "Zemora.KelvaraApp.Views.MissionAndQuestView", {}, [
        title,
        score_button,
        tab_divider(),
        tab_strip(["missions_tab_title", "quests_tab_title"], ["MissionAndQuestView/Tabs/Missions", "MissionAndQuestView/Tabs/Quests"]),
        node("Tabs", full(0, 160, 0, TABS_TOP), [], [gallery_page("Missions", "MissionsGallery"),
                                                     gallery_page("Quests", "QuestsGallery")]),
        node("ContributionScreenBackground", full(), [image("#00000000", raycast=True)], active=False),
        sheet,
    ])


def timeline_page(name, played_first):
    played = node("PlayedCards", top_band(0, 0), [vertical(24, [0, 0, 0, 0]),
                                                 comp("TiraloUI.CardsGallery", cardTemplate=TEMPLATES + "CardTimelineCardPlayed")])
    events = node("Events", top_band(0, 0), [vertical(24, [0, 0, 0, 0]),
                                            comp("TiraloUI.CardsGallery", cardTemplate=TEMPLATES + "CardTimelineEvent")])
    galleries = [played, events] if played_first else [events, played]
    return node(name, full(), [], [
        scroll_view("Scroll View", "CardsGallery", [vertical(24, [48, 48, 16, 64]), fitter()],
                    extra=[comp("Zemora.KelvaraApp.Views.Timeline.ScrollRectCommunicator")],
                    content_children=galleries),
        node("Empty", at([0.5, 0.5], [0, 120], [900, 200]),
             bound("timeline_empty_text", 36, SECONDARY, align="MiddleCenter", min_size=28), active=False),
    ])


def timeline_view():
    return view("TimelineView", "Zemora.KelvaraApp.Views.TimelineView", {}, [
        screen_title("timeline_title"),
        tab_divider(),
        tab_strip(["timeline_tab_my_team", "timeline_tab_other_teams", "timeline_tab_me"],
                  ["TimelineView/Tabs/MyTeam", "TimelineView/Tabs/OtherTeams", "TimelineView/Tabs/Me"]),
        node("Tabs", full(0, 160, 0, TABS_TOP), [], [timeline_page("MyTeam", True), timeline_page("OtherTeams", False),
                                                     timeline_page("Me", True)]),
    ])


def team_score_view():
    return view("TeamScoreView", "Zemora.KelvaraApp.Views.TeamScoreView", {"rowTemplate": TEMPLATES + "TeamScoreContainer"}, [
        node("TitleTxt", top_band(96, 96, 48, 48), [text("", 64, INK, bold=True, min_size=44, wrap=False)]),
        node("ScrollView", full(0, 160, 0, 216), [
            comp("Engine.UI.ScrollRect", content="./TeamScoreContainer", horizontal=False, movementType="Elastic"),
            image("#FFFFFF00", raycast=True), comp("Engine.UI.RectMask2D")],
             [hanging_content("TeamScoreContainer", [vertical(24, [48, 48, 16, 64]), fitter()])]),
    ])


def main():
    root = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Prefabs"
    (root / "ProgressScreens").mkdir(exist_ok=True)
    files = {
        "Screens/MissionAndQuestView": missions_view(),
        "Screens/TimelineView": timeline_view(),
        "Screens/TeamScoreView": team_score_view(),
        "ProgressScreens/TabButton": tab_button(),
        "ProgressScreens/CardQuest": card_quest(),
        "ProgressScreens/Objective": objective_row(),
        "ProgressScreens/ObjectiveContribution": objective_contribution(),
        "ProgressScreens/PlayerInfo": player_info(),
        "ProgressScreens/CardTimelineCardPlayed": timeline_card("CardTimelineCardPlayed"),
        "ProgressScreens/CardTimelineEvent": timeline_card("CardTimelineEvent"),
        "ProgressScreens/TeamScoreContainer": team_row(),
    }
    for name, tree in files.items():
        (root / (name + ".json")).write_text(json.dumps(tree, indent=2, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
