#!/usr/bin/env python3
"""Writes demo.json, the demo content pack of the reference server.

The pack is generated so that the card kinds (timed, untimed, quiz, feedback kinds, photo
evidence, rarities, back sides) are spread evenly over the deck; edit the tables below and
run this script again.
"""
import json
import os

SUPERPOWERS = [
    # system name, primary, secondary, En, De, Zh
    ("Balance", "#2E7D6B", "#A8E0C8", "Balance", "Balance", "平衡"),
    ("Harmony", "#C2185B", "#F8BBD0", "Harmony", "Harmonie", "和谐"),
    ("Control", "#283593", "#9FA8DA", "Control", "Kontrolle", "掌控"),
    ("Curiosity", "#EF6C00", "#FFD180", "Curiosity", "Neugier", "好奇"),
    ("Energy", "#F9A825", "#FFF59D", "Energy", "Energie", "活力"),
]

# Texts the client's notices, pop-ups and tutorial ask for by key: (key, En, De, Zh).
# The bottom menu's labels.
MENU_STRINGS = [
    ("menu_cards", "Cards", "Karten", "卡牌"),
    ("menu_missions", "Missions", "Missionen", "任务"),
    ("menu_timeline", "Timeline", "Verlauf", "动态"),
    ("menu_teams", "Teams", "Teams", "团队"),
    ("menu_profile", "Profile", "Profil", "我的"),
]

CLIENT_NOTICE_STRINGS = [
    ("discard_card_popUp_title", "Discard this card?", "Diese Karte abwerfen?", "弃掉这张卡？"),
    ("discard_card_popUp_text", "It leaves your hand and a new card takes its place. A few discards are free each day.",
     "Sie verlässt deine Hand und eine neue Karte kommt dazu. Ein paar Abwürfe pro Tag sind frei.",
     "它会离开你的手牌，并换来一张新卡。每天可以免费弃掉几张。"),
    ("discard_card_popUp_confirm", "Discard", "Abwerfen", "弃掉"),
    ("discard_card_popUp_cancel", "Keep it", "Behalten", "保留"),
    ("card_minutes_unit", "Min.", "Min.", "分钟"),
    ("popup_confirm_text", "Yes", "Ja", "确定"),
    ("popup_cancel_text", "Cancel", "Abbrechen", "取消"),
    ("hand_", "You have played every card in your hand. New cards come as your team plays on.",
     "Du hast alle Karten deiner Hand gespielt. Neue Karten kommen, während dein Team weiterspielt.",
     "你已打出手中所有的卡。团队继续游戏时会有新卡。"),
    ("card_action_refused_title", "Not possible right now", "Gerade nicht möglich", "暂时无法完成"),
    ("card_action_refused_text", "The game did not accept this. Your hand shows where you stand.",
     "Das Spiel hat das nicht angenommen. Deine Hand zeigt deinen aktuellen Stand.",
     "游戏没有接受这个操作。你的手牌显示了当前状态。"),
    ("discard_limit_reached_text", "You have used today's discards. Play a card, or discard again tomorrow.",
     "Du hast die Abwürfe für heute verbraucht. Spiel eine Karte oder wirf morgen wieder ab.",
     "今天的弃牌次数已用完。打出一张卡，或明天再弃牌。"),
    ("tutorial_tap_caption", "Tap the top card to look at it", "Tippe auf die oberste Karte, um sie anzusehen",
     "点击最上面的卡片查看"),
    ("tutorial_drag_caption", "Swipe the card up to play it", "Wische die Karte nach oben, um sie zu spielen",
     "向上滑动卡片即可打出"),
    ("tutorial_drop_caption", "Or drop it on the play area", "Oder lass sie über der Spielfläche los",
     "或者把它放到出牌区"),
]

# Per superpower eight cards: (En title, En text, De title, De text, Zh title, Zh text).
CARDS = {
    "Balance": [
        ("Morning Walk", "Take a ten-minute walk before you open your mail.", "Morgenspaziergang", "Geh zehn Minuten spazieren, bevor du deine Mails öffnest.", "晨间散步", "打开邮件之前先散步十分钟。"),
        ("Screen Break", "Look away from every screen for five minutes.", "Bildschirmpause", "Schau fünf Minuten lang auf keinen Bildschirm.", "屏幕休息", "五分钟内不看任何屏幕。"),
        ("Deep Breaths", "Breathe in for four counts and out for six, ten times.", "Tief durchatmen", "Atme zehnmal vier Takte ein und sechs Takte aus.", "深呼吸", "吸气四拍，呼气六拍，重复十次。"),
        ("Tidy Desk", "Clear your desk of everything you do not need today.", "Aufgeräumter Tisch", "Räum alles vom Tisch, was du heute nicht brauchst.", "整理桌面", "把今天用不到的东西从桌上清走。"),
        ("Water Glass", "Drink a full glass of water right now.", "Ein Glas Wasser", "Trink jetzt ein volles Glas Wasser.", "一杯水", "现在喝一整杯水。"),
        ("Lunch Outside", "Eat your lunch away from your desk.", "Mittag draußen", "Iss dein Mittagessen nicht am Schreibtisch.", "外出午餐", "离开办公桌去吃午饭。"),
        ("Stretch Up", "Stand up and stretch your arms above your head.", "Streck dich", "Steh auf und streck die Arme über den Kopf.", "向上伸展", "站起来，把双臂举过头顶伸展。"),
        ("Quiet Minute", "Sit still for one minute and only listen.", "Stille Minute", "Sitz eine Minute still und hör nur zu.", "安静一分钟", "静坐一分钟，只是倾听。"),
    ],
    "Harmony": [
        ("Say Thanks", "Thank a colleague for something specific.", "Sag Danke", "Danke einer Kollegin oder einem Kollegen für etwas Bestimmtes.", "说声谢谢", "为一件具体的事感谢一位同事。"),
        ("Coffee Chat", "Invite someone you rarely talk to for a coffee.", "Kaffeeplausch", "Lade jemanden auf einen Kaffee ein, mit dem du selten sprichst.", "咖啡闲聊", "邀请一位很少交谈的人喝杯咖啡。"),
        ("Good News", "Share one piece of good news with your team.", "Gute Nachricht", "Teile eine gute Nachricht mit deinem Team.", "好消息", "和团队分享一个好消息。"),
        ("Listen Fully", "In your next talk, listen without planning your answer.", "Ganz zuhören", "Hör im nächsten Gespräch zu, ohne deine Antwort zu planen.", "用心倾听", "下次交谈时，专心倾听，不要急着想回答。"),
        ("Ask How", "Ask a teammate how their week is going.", "Frag nach", "Frag eine Teamkollegin, wie ihre Woche läuft.", "问候一下", "问问队友这周过得怎么样。"),
        ("Offer Help", "Offer your help with a task that is not yours.", "Hilfe anbieten", "Biete bei einer Aufgabe Hilfe an, die nicht deine ist.", "主动帮忙", "主动帮助完成一项不属于你的任务。"),
        ("Smile First", "Greet the first three people you meet with a smile.", "Zuerst lächeln", "Grüß die ersten drei Menschen, die du triffst, mit einem Lächeln.", "先微笑", "微笑着问候你遇到的前三个人。"),
        ("Team Photo", "Take a cheerful photo of your team's workspace.", "Teamfoto", "Mach ein fröhliches Foto vom Arbeitsplatz deines Teams.", "团队照片", "给团队的工作区拍一张愉快的照片。"),
    ],
    "Control": [
        ("Top Three", "Write down the three most important tasks of today.", "Die wichtigsten drei", "Schreib die drei wichtigsten Aufgaben des Tages auf.", "三件要事", "写下今天最重要的三件事。"),
        ("Focus Block", "Work on one task without interruptions.", "Fokusblock", "Arbeite ohne Unterbrechung an einer Aufgabe.", "专注时段", "不受打扰地专注做一件事。"),
        ("Inbox Zero", "Sort your inbox until nothing is left unread.", "Leerer Posteingang", "Sortier deinen Posteingang, bis nichts Ungelesenes bleibt.", "清空收件箱", "整理收件箱，直到没有未读邮件。"),
        ("Plan Tomorrow", "Before you leave, plan the first hour of tomorrow.", "Morgen planen", "Plane vor dem Gehen die erste Stunde von morgen.", "规划明天", "下班前规划好明天的第一个小时。"),
        ("Say No", "Decline one request that does not fit your priorities.", "Nein sagen", "Lehne eine Bitte ab, die nicht zu deinen Prioritäten passt.", "学会说不", "拒绝一个与你优先事项不符的请求。"),
        ("Short Meeting", "Finish your next meeting five minutes early.", "Kurzes Meeting", "Beende dein nächstes Meeting fünf Minuten früher.", "简短会议", "让下一次会议提前五分钟结束。"),
        ("Notifications Off", "Mute all notifications for the next half hour.", "Mitteilungen aus", "Schalte alle Mitteilungen für die nächste halbe Stunde stumm.", "关闭通知", "在接下来的半小时内关闭所有通知。"),
        ("Done List", "Write a list of what you finished today.", "Erledigt-Liste", "Schreib auf, was du heute erledigt hast.", "完成清单", "列出你今天完成的事情。"),
    ],
    "Curiosity": [
        ("New Route", "Take a different way to work or to lunch.", "Neuer Weg", "Nimm einen anderen Weg zur Arbeit oder zum Mittagessen.", "新路线", "换一条路去上班或吃午饭。"),
        ("Ask Why", "Ask a colleague why they do a task the way they do.", "Frag warum", "Frag eine Kollegin, warum sie eine Aufgabe so erledigt.", "问为什么", "问问同事为什么用这种方式完成任务。"),
        ("Read Something", "Read an article outside your field.", "Lies etwas", "Lies einen Artikel außerhalb deines Fachs.", "读点东西", "读一篇你专业领域之外的文章。"),
        ("Learn a Word", "Learn a word in a language you do not speak.", "Lerne ein Wort", "Lerne ein Wort in einer Sprache, die du nicht sprichst.", "学个单词", "学一个你不会的语言里的单词。"),
        ("Odd Object", "Find the oddest object in your office and photograph it.", "Seltsames Ding", "Finde den seltsamsten Gegenstand im Büro und fotografiere ihn.", "奇特物品", "找到办公室里最奇特的物品并拍下来。"),
        ("Idea Jar", "Write down one idea that would improve your work.", "Ideenglas", "Schreib eine Idee auf, die deine Arbeit verbessern würde.", "点子罐", "写下一个能改进工作的点子。"),
        ("Tool Tip", "Try a feature of a tool you use daily that you never used.", "Werkzeugtipp", "Probiere eine Funktion eines täglichen Werkzeugs, die du nie benutzt hast.", "工具技巧", "试试日常工具中从未用过的功能。"),
        ("Question Hour", "Collect three questions you would like answered.", "Fragestunde", "Sammle drei Fragen, auf die du eine Antwort möchtest.", "提问时间", "收集三个你想得到答案的问题。"),
    ],
    "Energy": [
        ("Stairs Only", "Walk the stairs instead of taking the lift today.", "Nur Treppen", "Nimm heute die Treppe statt des Aufzugs.", "只走楼梯", "今天走楼梯，不坐电梯。"),
        ("Power Pose", "Stand tall like a hero for two minutes.", "Kraftpose", "Steh zwei Minuten aufrecht wie ein Held.", "力量姿势", "像英雄一样挺拔站立两分钟。"),
        ("Walk and Talk", "Hold your next call while walking.", "Gehen und reden", "Führe dein nächstes Telefonat im Gehen.", "边走边谈", "边走路边打下一个电话。"),
        ("Fresh Air", "Open a window or step outside for three minutes.", "Frische Luft", "Öffne ein Fenster oder geh drei Minuten nach draußen.", "新鲜空气", "打开窗户或到户外待三分钟。"),
        ("Fruit Snack", "Swap your next snack for a piece of fruit.", "Obstpause", "Tausche deinen nächsten Snack gegen ein Stück Obst.", "水果零食", "把下一次零食换成一份水果。"),
        ("Desk Workout", "Do ten squats next to your desk.", "Büro-Training", "Mach zehn Kniebeugen neben deinem Schreibtisch.", "桌边锻炼", "在办公桌旁做十个深蹲。"),
        ("Dance Break", "Play your favourite song and move to it.", "Tanzpause", "Spiel dein Lieblingslied und beweg dich dazu.", "舞蹈时间", "播放你最喜欢的歌曲，跟着动起来。"),
        ("Early Night", "Go to bed half an hour earlier tonight.", "Früh schlafen", "Geh heute eine halbe Stunde früher ins Bett.", "早点睡", "今晚提前半小时睡觉。"),
    ],
}

GENERIC = [
    ("Kind Note", "Leave a kind note for someone to find.", "Nette Notiz", "Hinterlass eine nette Notiz, die jemand findet.", "暖心便条", "留一张暖心便条让别人发现。", "Harmony"),
    ("Single Task", "Do only one thing at a time for the next hour.", "Eins nach dem anderen", "Mach in der nächsten Stunde immer nur eine Sache.", "一次一事", "接下来一小时里一次只做一件事。", "Control"),
    ("Green Corner", "Water a plant or bring one to the office.", "Grüne Ecke", "Gieß eine Pflanze oder bring eine ins Büro.", "绿色角落", "给植物浇水，或带一盆到办公室。", "Balance"),
    ("Team Riddle", "Share a riddle with your team and see who solves it.", "Teamrätsel", "Teile ein Rätsel mit deinem Team und schau, wer es löst.", "团队谜题", "和团队分享一个谜题，看看谁能解开。", "Curiosity"),
]

BACK_SIDES = {
    "Balance": ("Small pauses spread over the day help more than one long break.", "Kleine Pausen über den Tag verteilt helfen mehr als eine lange.", "一天中分散的小休息比一次长休息更有帮助。"),
    "Harmony": ("Being specific makes appreciation feel real.", "Wer konkret ist, macht Wertschätzung spürbar.", "具体的表达让感谢更真诚。"),
    "Control": ("Writing things down frees your head for the work itself.", "Aufschreiben macht den Kopf frei für die Arbeit selbst.", "把事情写下来，头脑就能专注于工作本身。"),
    "Curiosity": ("Every question is a small step into something new.", "Jede Frage ist ein kleiner Schritt ins Neue.", "每个问题都是迈向新事物的一小步。"),
    "Energy": ("A little movement often brings back more focus than coffee.", "Ein wenig Bewegung bringt oft mehr Fokus zurück als Kaffee.", "少量运动往往比咖啡更能让人恢复专注。"),
}

QUIZZES = [
    # question, A, B, C, D per language; the right letter
    ({"En": ("How many minutes of daylight lift the mood noticeably?", "2", "15", "90", "240"),
      "De": ("Wie viele Minuten Tageslicht heben die Stimmung spürbar?", "2", "15", "90", "240"),
      "Zh": ("多少分钟的日光能明显改善心情？", "2", "15", "90", "240")}, "B"),
    ({"En": ("Which habit helps focus the most?", "Multitasking", "Single-tasking", "Skipping breaks", "More meetings"),
      "De": ("Welche Gewohnheit hilft dem Fokus am meisten?", "Multitasking", "Eins nach dem anderen", "Pausen auslassen", "Mehr Meetings"),
      "Zh": ("哪种习惯最有助于专注？", "多任务并行", "一次只做一件事", "不休息", "更多会议")}, "B"),
    ({"En": ("How much water should an adult drink per day?", "0.5 litres", "About 2 litres", "6 litres", "None"),
      "De": ("Wie viel Wasser sollte ein Erwachsener am Tag trinken?", "0,5 Liter", "Etwa 2 Liter", "6 Liter", "Gar keins"),
      "Zh": ("成年人每天应该喝多少水？", "0.5升", "大约2升", "6升", "不用喝")}, "B"),
    ({"En": ("What does a thank-you do for the giver?", "Nothing", "It raises their own mood", "It costs energy", "It is rude"),
      "De": ("Was bewirkt ein Dank beim Dankenden?", "Nichts", "Er hebt die eigene Stimmung", "Er kostet Kraft", "Er ist unhöflich"),
      "Zh": ("表达感谢对感谢者本人有什么作用？", "没有作用", "提升自己的心情", "消耗精力", "不礼貌")}, "B"),
    ({"En": ("Which is the best time to plan tomorrow?", "At the end of today", "At midnight", "Never", "During lunch"),
      "De": ("Wann plant man den nächsten Tag am besten?", "Am Ende des heutigen Tages", "Um Mitternacht", "Nie", "In der Mittagspause"),
      "Zh": ("什么时候规划明天最好？", "今天下班前", "半夜", "从不", "午饭时")}, "A"),
    ({"En": ("How many steps a day are often named as a healthy goal?", "1,000", "3,000", "10,000", "50,000"),
      "De": ("Wie viele Schritte am Tag gelten oft als gesundes Ziel?", "1.000", "3.000", "10.000", "50.000"),
      "Zh": ("每天走多少步常被视为健康目标？", "1,000", "3,000", "10,000", "50,000")}, "C"),
    ({"En": ("What helps most against an afternoon slump?", "A short walk", "A heavy meal", "More screen time", "Sitting still"),
      "De": ("Was hilft am besten gegen das Nachmittagstief?", "Ein kurzer Spaziergang", "Ein schweres Essen", "Mehr Bildschirmzeit", "Stillsitzen"),
      "Zh": ("什么最能缓解午后困倦？", "短暂散步", "吃一顿大餐", "更多屏幕时间", "静坐不动")}, "A"),
    ({"En": ("Which question opens a conversation best?", "Yes or no?", "What do you think about ...?", "Why not?", "Are you done?"),
      "De": ("Welche Frage öffnet ein Gespräch am besten?", "Ja oder nein?", "Was hältst du von ...?", "Warum nicht?", "Bist du fertig?"),
      "Zh": ("哪个问题最能打开话题？", "是还是不是？", "你觉得……怎么样？", "为什么不？", "你做完了吗？")}, "B"),
    ({"En": ("How long does a power nap ideally last?", "10 to 20 minutes", "2 hours", "1 minute", "5 hours"),
      "De": ("Wie lang dauert ein Powernap idealerweise?", "10 bis 20 Minuten", "2 Stunden", "1 Minute", "5 Stunden"),
      "Zh": ("小憩的理想时长是多少？", "10到20分钟", "2小时", "1分钟", "5小时")}, "A"),
]

FEEDBACK = {
    1: {"En": ("How hard was it?", "Easy", "Just right", "Hard", None),
        "De": ("Wie schwer war es?", "Leicht", "Genau richtig", "Schwer", None),
        "Zh": ("难度如何？", "简单", "刚好", "困难", None)},
    2: {"En": ("What did you notice?",), "De": ("Was ist dir aufgefallen?",), "Zh": ("你注意到了什么？",)},
    3: {"En": ("How good did it feel, from 0 to 10?",), "De": ("Wie gut hat es sich angefühlt, von 0 bis 10?",),
        "Zh": ("感觉有多好？从0到10打分。",)},
}

RARITIES = [None, 0, 1, 0, 2, 0, 3]
AUTHORS = ["Kelvara team", "Mira L.", "Jonas K.", "Wei Z."]

# The missions, timeline and team score screens: team descriptions (the teams carry these keys)
# and the screens' own labels.
TEAM_DESCRIPTIONS = {
    "aurora": ("Early risers", "Frühaufsteher", "早起的人"),
    "boreal": ("Calm and steady", "Ruhig und beständig", "沉稳坚定"),
    "cirrus": ("Head in the clouds", "Kopf in den Wolken", "心怀云端"),
    "delta": ("Many streams, one river", "Viele Bäche, ein Fluss", "百川汇一河"),
    "solo": ("Just you", "Nur du", "只有你"),
    "luna": ("Night owls", "Nachteulen", "夜猫子"),
    "sol": ("Sunny side", "Sonnenseite", "阳光一面"),
    "explorer": ("A bit of everything", "Von allem etwas", "样样都试"),
}

PROGRESS_SCREEN_STRINGS = [
    ("missions_and_quests_title", "Missions & quests", "Missionen & Quests", "任务与挑战"),
    ("missions_and_quests_team_score_button", "Team scores", "Teamwertung", "团队排名"),
    ("missions_and_quests_objectives_title", "Objectives", "Ziele", "目标"),
    ("timeline_title", "Timeline", "Verlauf", "动态"),
    ("timeline_tab_my_team", "My team", "Mein Team", "我的团队"),
    ("timeline_tab_other_teams", "Other teams", "Andere Teams", "其他团队"),
    ("timeline_tab_me", "Me", "Ich", "我"),
    ("timeline_superpower_label", "Superpower", "Superkraft", "超能力"),
    ("timeline_sings_label", "Sings", "Sings", "积分"),
    ("timeline_empty_text", "Nothing has happened here yet.", "Hier ist noch nichts passiert.", "这里还没有动态。"),
    ("score_my_team_tag", "My team", "Mein Team", "我的团队"),
    ("score_missions_progress_label", "Missions", "Missionen", "任务"),
    ("score_your_contribution_label", "Your share", "Dein Anteil", "你的贡献"),
]


def add_progress_screen_strings(strings, challenges):
    for ch in challenges:
        for t in ch["Teams"]:
            key = "team_%s_description" % t["SystemName"]
            en, de, zh = TEAM_DESCRIPTIONS[t["SystemName"]]
            t["Description"] = key
            strings.append({"Key": key, "En": en, "De": de, "Zh": zh})
    for key, en, de, zh in PROGRESS_SCREEN_STRINGS:
        strings.append({"Key": key, "En": en, "De": de, "Zh": zh})


def make_cards():
    cards = []
    index = 0
    quiz_index = 0
    next_id = 1
    plan = []
    for sp_number, (sp, *_rest) in enumerate(SUPERPOWERS, start=1):
        for k, entry in enumerate(CARDS[sp]):
            plan.append((sp_number, sp, entry, False))
    for g in GENERIC:
        sp = g[6]
        sp_number = [s[0] for s in SUPERPOWERS].index(sp) + 1
        plan.append((sp_number, sp, g[:6], True))
    for sp_number, sp, entry, generic in plan:
        i = index
        index += 1
        en_t, en_d, de_t, de_d, zh_t, zh_d = entry
        card_id = next_id
        next_id += 1
        quiz = None
        feedback = 0
        if i % 5 == 2 and quiz_index < len(QUIZZES):
            q, right = QUIZZES[quiz_index]
            quiz_index += 1
            quiz = {"Id": 900 + card_id, "Correct": right,
                    "Texts": {lang: dict(zip(("Question", "A", "B", "C", "D"), t)) for lang, t in q.items()}}
        else:
            feedback = [0, 1, 2, 3][i % 4]
        timed = i % 3 != 0
        texts = {}
        for lang, title, desc in (("En", en_t, en_d), ("De", de_t, de_d), ("Zh", zh_t, zh_d)):
            t = {"Title": title, "Description": desc}
            if i % 2 == 1:
                t["BackSideContent"] = BACK_SIDES[sp][("En", "De", "Zh").index(lang)]
            if feedback:
                fb = FEEDBACK[feedback][lang]
                t["Question"] = fb[0]
                if feedback == 1:
                    for n, label in enumerate(fb[1:], start=1):
                        t["Label%d" % n] = label
            texts[lang] = t
        photo = "photo" in en_d.lower() or i % 7 == 3
        card = {
            "Id": card_id,
            "SystemName": en_t,
            "SuperpowerId": sp_number,
            "IsGeneric": generic,
            "Sings": 2 + (i * 3) % 5,
            "Rarity": RARITIES[(i * 5) % len(RARITIES)],
            "Time": (60 * (1 + i % 4)) if timed else 0,
            "CreatedBy": AUTHORS[i % len(AUTHORS)],
            "IllustrationPath": "card_%02d_%s" % (card_id, en_t.lower().replace(" ", "_").replace("-", "_")),
            "Frequency": 1 + i % 3,
            "PhotoEvidence": photo,
            "Feedback": feedback,
            "Texts": texts,
        }
        if quiz:
            card["Quiz"] = quiz
        cards.append(card)
    return cards


def loc(en, de, zh):
    return {"En": en, "De": de, "Zh": zh}


def levels(prefix, goals, bonus_goal):
    out = []
    for n, goal in enumerate(goals, start=1):
        out.append({"Id": prefix + n, "SystemName": "level_%d" % n, "Title": "Level %d" % n,
                    "Description": "Gather %d sings" % goal, "SingsGoal": goal, "LevelNumber": n,
                    "SingLimit": goal * 2, "IdOfAssociatedPack": n, "SingMultiplicator": 1,
                    "PercentSpecificCards": 70, "PercentGenericCards": 30, "IncludeExpertPacks": n == len(goals)})
    if bonus_goal:
        out.append({"Id": prefix + 9, "SystemName": "bonus", "Title": "Bonus", "Description": "The extra round",
                    "SingsGoal": bonus_goal, "LevelNumber": -1, "SingLimit": 999, "IdOfAssociatedPack": 9,
                    "SingMultiplicator": 2, "PercentSpecificCards": 50, "PercentGenericCards": 50,
                    "IncludeExpertPacks": True})
    return out


def avatar(n):
    return "Preconfigured/Avatars/avatar_%02d.png" % n


def objective(oid, kind, sp, target, en, de, zh):
    return {"Id": oid, "Type": kind, "SuperPowerSystemName": sp, "Target": target, "Description": loc(en, de, zh)}


def main():
    cards = make_cards()
    ids = [c["Id"] for c in cards]
    # Interleave the superpowers so a hand mixes them.
    by_sp = {}
    for c in cards:
        by_sp.setdefault(c["SuperpowerId"], []).append(c["Id"])
    deck1 = []
    while any(by_sp.values()):
        for sp in sorted(by_sp):
            if by_sp[sp]:
                deck1.append(by_sp[sp].pop(0))
    quiz_ids = [c["Id"] for c in cards if "Quiz" in c]

    def by_kind(kind, count=None):
        timed, what = kind.split(" ", 1)
        want_time = timed == "timed"
        test = {"open answer": lambda c: c["Feedback"] == 2 and not c["PhotoEvidence"],
                "slider": lambda c: c["Feedback"] == 3 and not c["PhotoEvidence"],
                "quiz": lambda c: "Quiz" in c and not c["PhotoEvidence"],
                "photo": lambda c: not c["Feedback"] and "Quiz" not in c and c["PhotoEvidence"]}[what]
        found = [c["Id"] for c in cards if bool(c["Time"]) == want_time and test(c)]
        return found[0] if count is None else found[:count]

    kinds_first = ([by_kind("timed open answer"), by_kind("untimed slider")] + by_kind("untimed quiz", 2)
                   + [by_kind("untimed photo")])

    challenges = [
        {
            "Id": 1, "SystemName": "satisfaction", "Title": "challenge_satisfaction_title", "DB": "kelvara-demo",
            "StartupLogoFilename": "kelvara_demo_logo.png", "DiscardsPerDay": 3, "Multiplayer": True,
            "HandSize": 5, "DurationDays": 28,
            "Levels": levels(10, [10, 20, 30], 40),
            "Teams": [
                {"Id": 11, "SystemName": "aurora", "Code": "aurora", "Title": "team_aurora_title",
                 "Description": "Early risers", "Color": "#26A69A", "Startmsg": "Welcome to Aurora!", "Points": 12,
                 "Mates": [{"UserName": "Mira", "UserMotto": "One step at a time", "PlayerAvatarPath": avatar(2), "Sings": 9},
                           {"UserName": "Jonas", "UserMotto": "Coffee first", "PlayerAvatarPath": avatar(3), "Sings": 6}]},
                {"Id": 12, "SystemName": "boreal", "Code": "boreal", "Title": "team_boreal_title",
                 "Description": "Calm and steady", "Color": "#5C6BC0", "Startmsg": "Welcome to Boreal!", "Points": 20,
                 "Mates": [{"UserName": "Wei", "UserMotto": "Keep learning", "PlayerAvatarPath": avatar(4), "Sings": 14},
                           {"UserName": "Lena", "UserMotto": "Stairs, always", "PlayerAvatarPath": avatar(5), "Sings": 8},
                           {"UserName": "Omar", "UserMotto": "Ask why", "PlayerAvatarPath": avatar(6), "Sings": 3}]},
                {"Id": 13, "SystemName": "cirrus", "Code": "cirrus", "Title": "team_cirrus_title",
                 "Description": "Head in the clouds", "Color": "#EC407A", "Startmsg": "Welcome to Cirrus!", "Points": 5,
                 "Mates": [{"UserName": "Sofia", "UserMotto": "Smile first", "PlayerAvatarPath": avatar(7), "Sings": 11}]},
                {"Id": 14, "SystemName": "delta", "Code": "delta", "Title": "team_delta_title",
                 "Description": "Many streams, one river", "Color": "#FFA726", "Startmsg": "Welcome to Delta!", "Points": 8,
                 "Mates": [{"UserName": "Ken", "UserMotto": "Done is better", "PlayerAvatarPath": avatar(8), "Sings": 7},
                           {"UserName": "Ana", "UserMotto": "Fresh air", "PlayerAvatarPath": avatar(9), "Sings": 5}]},
            ],
            "Deck": deck1,
            "Quests": [
                {"Id": 101, "Title": loc("Energy boost", "Energieschub", "活力提升"),
                 "Description": loc("Get the team moving.", "Bring das Team in Bewegung.", "让团队动起来。"), "DurationDays": 7,
                 "Objectives": [objective(1011, 0, "Energy", 3, "Play {0} Energy cards", "Spielt {0} Energie-Karten", "打出{0}张活力卡")]},
                {"Id": 102, "Title": loc("Curious minds", "Neugierige Köpfe", "好奇心"),
                 "Description": loc("Learn something new together.", "Lernt gemeinsam etwas Neues.", "一起学点新东西。"), "DurationDays": 10,
                 "Objectives": [objective(1021, 2, "Curiosity", 10, "Earn {0} Curiosity sings", "Sammelt {0} Neugier-Sings", "获得{0}个好奇积分"),
                                objective(1022, 0, "Balance", 2, "Play {0} Balance cards", "Spielt {0} Balance-Karten", "打出{0}张平衡卡")]},
                {"Id": 103, "Title": loc("Weekend warm-up", "Aufwärmen zum Wochenende", "周末热身"),
                 "Description": loc("A short first quest.", "Eine kurze erste Aufgabe.", "一个简短的首个任务。"), "DurationDays": 1,
                 "Objectives": [objective(1031, 1, "", 5, "Play {0} cards", "Spielt {0} Karten", "打出{0}张卡")]},
            ],
            "Missions": [
                {"Id": 201, "Title": loc("Team spirit", "Teamgeist", "团队精神"),
                 "Description": loc("Play together as a team.", "Spielt gemeinsam als Team.", "作为团队一起玩。"), "DurationDays": 28,
                 "Objectives": [objective(2011, 1, "", 10, "Play {0} cards as a team", "Spielt {0} Karten als Team", "团队共打出{0}张卡"),
                                objective(2012, 0, "Harmony", 3, "Play {0} Harmony cards", "Spielt {0} Harmonie-Karten", "打出{0}张和谐卡")]},
                {"Id": 202, "Title": loc("Full spectrum", "Volles Spektrum", "全面发展"),
                 "Description": loc("One card of every superpower.", "Eine Karte jeder Superkraft.", "每种超能力各一张卡。"), "DurationDays": 28,
                 "Objectives": [objective(2020 + n, 0, sp[0], 1, ("Play an %s card" if sp[3][0] in "AEIOU" else "Play a %s card") % sp[3], "Spielt eine %s-Karte" % sp[4], "打出一张%s卡" % sp[5])
                                for n, sp in enumerate(SUPERPOWERS, start=1)]},
            ],
        },
        {
            "Id": 2, "SystemName": "work_better", "Title": "challenge_work_better_title", "DB": "kelvara-demo",
            "StartupLogoFilename": "kelvara_demo_logo.png", "DiscardsPerDay": 3, "Multiplayer": False,
            "HandSize": 5, "DurationDays": 14,
            "Levels": levels(20, [8, 16, 24], 0),
            "Teams": [{"Id": 21, "SystemName": "solo", "Code": "solo", "Title": "team_solo_title",
                       "Description": "Just you", "Color": "#78909C", "Startmsg": "Your own path", "Points": 0, "Mates": []}],
            "Deck": [i for i in deck1 if i % 2 == 0][:22],
            "Quests": [{"Id": 301, "Title": loc("First steps", "Erste Schritte", "第一步"),
                        "Description": loc("Play your first cards.", "Spiel deine ersten Karten.", "打出你的第一批卡。"), "DurationDays": 7,
                        "Objectives": [objective(3011, 1, "", 3, "Play {0} cards", "Spiel {0} Karten", "打出{0}张卡")]}],
            "Missions": [{"Id": 401, "Title": loc("Steady habit", "Feste Gewohnheit", "稳定习惯"),
                          "Description": loc("Keep going every day.", "Mach jeden Tag weiter.", "每天坚持。"), "DurationDays": 14,
                          "Objectives": [objective(4011, 1, "", 5, "Play {0} cards", "Spiel {0} Karten", "打出{0}张卡"),
                                         objective(4012, 0, "Control", 2, "Play {0} Control cards", "Spiel {0} Kontrolle-Karten", "打出{0}张掌控卡")]}],
        },
        {
            "Id": 3, "SystemName": "specialise", "Title": "challenge_specialise_title", "DB": "kelvara-demo",
            "StartupLogoFilename": "kelvara_demo_logo.png", "DiscardsPerDay": 2, "Multiplayer": True,
            "HandSize": 4, "DurationDays": 21,
            "Levels": levels(30, [12, 24, 36], 48),
            "Teams": [
                {"Id": 31, "SystemName": "luna", "Code": "luna", "Title": "team_luna_title", "Description": "Night owls",
                 "Color": "#7E57C2", "Startmsg": "Welcome to Luna!", "Points": 4,
                 "Mates": [{"UserName": "Ivo", "UserMotto": "Quiet focus", "PlayerAvatarPath": avatar(10), "Sings": 6}]},
                {"Id": 32, "SystemName": "sol", "Code": "sol", "Title": "team_sol_title", "Description": "Sunny side",
                 "Color": "#FFCA28", "Startmsg": "Welcome to Sol!", "Points": 6,
                 "Mates": [{"UserName": "Pia", "UserMotto": "Bright ideas", "PlayerAvatarPath": avatar(11), "Sings": 4}]},
            ],
            "Deck": [c["Id"] for c in cards if c["SuperpowerId"] in (3, 4)] + [q for q in quiz_ids if q not in
                     [c["Id"] for c in cards if c["SuperpowerId"] in (3, 4)]],
            "Quests": [{"Id": 501, "Title": loc("Deep focus", "Tiefer Fokus", "深度专注"),
                        "Description": loc("Sharpen your control.", "Schärfe deine Kontrolle.", "提升你的掌控力。"), "DurationDays": 7,
                        "Objectives": [objective(5011, 0, "Control", 2, "Play {0} Control cards", "Spielt {0} Kontrolle-Karten", "打出{0}张掌控卡")]}],
            "Missions": [{"Id": 601, "Title": loc("Explorers", "Entdecker", "探索者"),
                          "Description": loc("Follow your curiosity.", "Folgt eurer Neugier.", "追随你的好奇心。"), "DurationDays": 21,
                          "Objectives": [objective(6011, 2, "Curiosity", 12, "Earn {0} Curiosity sings", "Sammelt {0} Neugier-Sings", "获得{0}个好奇积分")]}],
        },
        {
            # A small single-player deck whose first hand holds the card kinds the other decks deal
            # late: a timed free-text card, an untimed slider card and two untimed quizzes; the
            # next card dealt is an instant card asking for a photo.
            "Id": 4, "SystemName": "try_everything", "Title": "challenge_try_everything_title", "DB": "kelvara-demo",
            "StartupLogoFilename": "kelvara_demo_logo.png", "DiscardsPerDay": 3, "Multiplayer": False,
            "HandSize": 4, "DurationDays": 7,
            "Levels": levels(40, [8, 16, 24], 0),
            "Teams": [{"Id": 41, "SystemName": "explorer", "Code": "explorer", "Title": "team_explorer_title",
                       "Description": "A bit of everything", "Color": "#26C6DA", "Startmsg": "Try them all",
                       "Points": 0, "Mates": []}],
            "Deck": kinds_first + [i for i in deck1 if i % 3 == 0 and i not in kinds_first][:12],
            "Quests": [{"Id": 701, "Title": loc("Variety", "Abwechslung", "多样性"),
                        "Description": loc("Play cards of every kind.", "Spiel Karten jeder Art.", "打出各种类型的卡。"), "DurationDays": 7,
                        "Objectives": [objective(7011, 1, "", 4, "Play {0} cards", "Spiel {0} Karten", "打出{0}张卡")]}],
            "Missions": [{"Id": 801, "Title": loc("All kinds", "Alle Arten", "所有类型"),
                          "Description": loc("Answer, time and photograph.", "Antworten, stoppen, fotografieren.", "回答、计时、拍照。"), "DurationDays": 7,
                          "Objectives": [objective(8011, 1, "", 6, "Play {0} cards", "Spiel {0} Karten", "打出{0}张卡")]}],
        },
    ]

    codes = [
        {"Code": "sunrise", "Challenge": 1, "Description": "test deck Zufriedenheit"},
        {"Code": "24680", "Challenge": 2, "Description": "test deck Besser arbeiten"},
        {"Code": "moon", "Challenge": 3, "Description": "test deck Spezialisieren"},
        {"Code": "comet", "Challenge": 4, "Description": "every card kind early"},
    ] + [{"Code": t["Code"], "Challenge": ch["Id"], "Team": t["Id"], "Description": "team code"}
         for ch in challenges if ch["Multiplayer"] for t in ch["Teams"]]

    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "strings.json"), encoding="utf-8") as f:
        strings = json.load(f)
    for n, (sp, _p, _s, en, de, zh) in enumerate(SUPERPOWERS, start=1):
        strings.append({"Key": "superpower_%s" % sp.lower(), "En": en, "De": de, "Zh": zh})
    add_progress_screen_strings(strings, challenges)
    for key, en, de, zh in CLIENT_NOTICE_STRINGS + MENU_STRINGS:
        strings.append({"Key": key, "En": en, "De": de, "Zh": zh})
    for n, s in enumerate(strings, start=1):
        s["Id"] = n

    pack = {
        "Organization": "kelvara-demo",
        "Superpowers": [{"Id": 100 + n, "SuperPowerNumber": n, "SystemName": sp, "PrimaryColor": p,
                         "SecondaryColor": s, "Name": "superpower_%s" % sp.lower(),
                         "Description": "The %s superpower" % en, "Points": 0}
                        for n, (sp, p, s, en, de, zh) in enumerate(SUPERPOWERS, start=1)],
        "Cards": cards,
        "Challenges": challenges,
        "Codes": codes,
        "Strings": strings,
        "OrganizationStrings": {"kelvara-demo": [
            {"Id": 1, "Key": "hand_view_welcome_title",
             "En": "Welcome to the Kelvara demo!", "De": "Willkommen bei der Kelvara-Demo!", "Zh": "欢迎来到 Kelvara 演示！"}]},
        "Avatars": [{"Name": "avatar_%02d" % n, "Initials": ini, "ColorA": a, "ColorB": b, "Shape": n % 4}
                    for n, (ini, a, b) in enumerate([
                        ("KV", "#26A69A", "#B2DFDB"), ("MI", "#EC407A", "#F8BBD0"), ("JO", "#5C6BC0", "#C5CAE9"),
                        ("WE", "#FFA726", "#FFE0B2"), ("LE", "#66BB6A", "#C8E6C9"), ("OM", "#8D6E63", "#D7CCC8"),
                        ("SO", "#AB47BC", "#E1BEE7"), ("KE", "#29B6F6", "#B3E5FC"), ("AN", "#EF5350", "#FFCDD2"),
                        ("IV", "#7E57C2", "#D1C4E9"), ("PI", "#FFCA28", "#FFF8E1"), ("ZO", "#26C6DA", "#B2EBF2")],
                        start=1)],
        "Logos": [{"FileName": "kelvara_demo_logo.png", "Text": "KELVARA", "ColorA": "#1A237E", "ColorB": "#FF8F00"}],
    }
    with open(os.path.join(here, "demo.json"), "w", encoding="utf-8") as f:
        json.dump(pack, f, ensure_ascii=False, indent=1)
        f.write("\n")
    write_shipped_english(os.path.join(here, "..", "..", "src", "localization", "shipped_english_texts.cpp"), strings)
    print("wrote %d cards, %d strings, %d codes" % (len(cards), len(strings), len(codes)))


def write_shipped_english(path, strings):
    """The client ships the English texts as its last fallback (no server texts, no stored copy)."""
    lines = [
        "// Generated by devserver/content/make_demo.py from the demo content: do not edit.",
        "#include \"localization/shipped_english_texts.h\"",
        "",
        "// clang-format off",
        "namespace kelvara::localization {",
        "",
        "const std::map<std::string, std::string>& ShippedEnglishTexts() {",
        "    static const std::map<std::string, std::string> texts = {",
    ]
    for s in sorted(strings, key=lambda s: s["Key"]):
        if s.get("En"):
            lines.append("        {%s, %s}," % (json.dumps(s["Key"]), json.dumps(s["En"], ensure_ascii=False)))
    lines += ["    };", "    return texts;", "}", "// clang-format on", "", "}  // namespace kelvara::localization", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
