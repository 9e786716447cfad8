/*
 * Runs short JSON scripts through cJSONScript::Eval and checks the text they give, the error
 * numbers they raise and the nesting level left afterwards. The boxes a script can open are
 * caught: MsgBoxCapture collects the messages, and a function placed in mdlLinks::Core() answers
 * for the input box. Variables live in the cJSONScript object, so the table tests build a new one
 * for each row, while other tests keep one object to see what survives between calls.
 */
#include "core/core_links.h"
#include "core/input_box.h"
#include "core/json_script.h"
#include "core/msg_box.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

namespace {

struct ScriptCase {
    const char* script;
    const char* output;
};

// Nests `depth` "get" commands through their default arguments around the text leaf.
QString NestedGets(int depth) {
    // Built from the inside out: depth 1 gives [{"get":{"name":"unset","default":"leaf"}}]. The
    // name is not set by these scripts, so each "get" has to evaluate its default, and that takes
    // the evaluation one level deeper.
    QString s = QStringLiteral("\"leaf\"");
    for (int i = 0; i < depth; ++i)
        s = QStringLiteral("{\"get\":{\"name\":\"unset\",\"default\":%1}}").arg(s);
    return u'[' + s + u']';
}

// Gives 0 when the script ran without an error. Other exception types are not caught and fail the
// test that called.
int ErrorNumberOf(cJSONScript& js, const QString& script) {
    try {
        js.Eval(script);
    } catch (const vb::VbError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(JsonScript, EvaluatesTheCommands) {
    // The results of an array's elements are joined in order. Comparisons work on text without
    // regard to case: "10" is not greater than "9", because "1" sorts before "9", and an unknown
    // comparison type takes the false branch. A name that is not a command becomes a placeholder
    // in capitals with its arguments, so 2.50 and true come out as <%QTY(2.5,True)%>.
    const ScriptCase cases[] = {
        {R"(["a", "b"])", "ab"},
        {R"(["a", null])", "anull"},
        {R"([{"set":{"name":"x","value":"1"}}, {"get":{"name":"x"}}])", "1"},
        {R"([{"get":{"name":"y","default":"none"}}])", "none"},
        {R"([{"if":{"value1":"A","value2":"a","type":"EQ","true":"yes","false":"no"}}])", "yes"},
        {R"([{"if":{"value1":"10","value2":"9","type":"gt","true":"yes","false":"no"}}])", "no"},
        {R"([{"if":{"value1":"b","value2":"a","type":"gte","true":"yes","false":"no"}}])", "yes"},
        {R"([{"if":{"value1":"a","value2":"a","type":"lt","true":"yes","false":"no"}}])", "no"},
        {R"([{"if":{"value1":"a","value2":"b","type":"??","true":"yes","false":"no"}}])", "no"},
        {R"([{"switch":{"case":"B","default":"?","items":[{"case":"a","return":"1"},{"case":"b","return":"2"}]}}])",
         "2"},
        {R"([{"switch":{"case":"C","default":"?","items":[{"case":"a","return":"1"},{"case":"b","return":"2"}]}}])",
         "?"},
        {R"([{"Price":{"a":"1","b":"2"}}])", "<%PRICE(1,2)%>"},
        {R"([{"Name":"x"}])", "<%NAME(x)%>"},
        {R"([{"Name":{"a":"1"}, "Note":"x"}])", "<%NAME(1)%><%NOTE(x)%>"},
        {R"([{"Qty":{"n":2.50,"ok":true}}])", "<%QTY(2.5,True)%>"},
        {R"([{"return":"abc"}])", "abc"},
        {R"([{"set":{"name":"n","value":1.5}}, {"get":{"name":"n"}}])", "1.5"},
        {R"([{"set":{"name":"v","value":{"if":{"value1":"1","value2":"1","type":"eq","true":"t"}}}}, "=",
            {"get":{"name":"v"}}])",
         "=t"},
        {R"([[ "in", "ner" ], {"return":"!"}])", "inner!"},
        {R"({})", ""},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        cJSONScript js;
        EXPECT_EQ(js.Eval(QString::fromUtf8(c.script)), QString::fromUtf8(c.output));
        EXPECT_EQ(js.NestingLevel(), 0);
    }
}

TEST(JsonScript, VariablesOutliveTheScriptAndAreCaseSensitive) {
    cJSONScript js;
    js.Eval(QStringLiteral(R"([{"set":{"name":"x","value":"1"}}])"));
    EXPECT_EQ(js.Eval(QStringLiteral(R"([{"get":{"name":"x"}}])")), QStringLiteral("1"));
    EXPECT_EQ(js.Eval(QStringLiteral(R"([{"get":{"name":"X","default":"-"}}])")), QStringLiteral("-"));
    // A failure leaves what was set before it.
    EXPECT_EQ(ErrorNumberOf(js, QStringLiteral(R"([{"set":{"name":"z","value":"2"}}, 5])")), 424);
    EXPECT_EQ(js.Eval(QStringLiteral(R"([{"get":{"name":"z"}}])")), QStringLiteral("2"));
    // A level left behind by the failed script would use up part of the nesting cap for later
    // calls on this object.
    EXPECT_EQ(js.NestingLevel(), 0);
}

TEST(JsonScript, AlertAndInputGoThroughTheirBoxes) {
    MsgBoxCapture boxes;
    cJSONScript js;
    // Command names are matched without regard to case, and an alert adds nothing to the output.
    EXPECT_EQ(js.Eval(QStringLiteral(R"([{"ALERT":{"message":"hi"}}])")), QString());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Messages()[0].prompt, QStringLiteral("hi"));
    EXPECT_EQ(boxes.Messages()[0].Icon(), int(vbInformation));

    InputBoxRequest seen;
    std::optional<QString> answer = QStringLiteral("typed");
    mdlLinks::KeepLinks keep(mdlLinks::Core());
    // The function holds `seen` and `answer` by reference: it is valid only while this test runs,
    // and a later change of `answer` decides what the next Eval gets.
    mdlLinks::Core().inputBox = [&](const InputBoxRequest& r) {
        seen = r;
        return answer;
    };
    const QString script =
        QStringLiteral(R"(["<", {"input":{"prompt":"P","title":"T","default":"D"}}, ">"])");
    EXPECT_EQ(js.Eval(script), QStringLiteral("<typed>"));
    EXPECT_EQ(seen.prompt, QStringLiteral("P"));
    EXPECT_EQ(seen.title, QStringLiteral("T"));
    EXPECT_EQ(seen.defaultText, QStringLiteral("D"));
    answer.reset(); // cancelled
    EXPECT_EQ(js.Eval(script), QStringLiteral("<>"));
    mdlLinks::Core().inputBox = {};
    EXPECT_EQ(js.Eval(script), QStringLiteral("<>")); // no window installed: answers as cancelled
}

TEST(JsonScript, UnreadableScriptShowsParserErrorAndRunsNothing) {
    MsgBoxCapture boxes;
    cJSONScript js;
    // The whole text is parsed before anything runs, so the missing bracket at the end also stops
    // the well-formed "set" at the start. The "get" below shows it by falling back to its default.
    EXPECT_EQ(js.Eval(QStringLiteral(R"([{"set":{"name":"x","value":"1"}}, [1)")), QString());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Messages()[0].title, QStringLiteral("Parser Error"));
    EXPECT_EQ(boxes.Messages()[0].Icon(), int(vbExclamation));
    EXPECT_TRUE(boxes.Messages()[0].prompt.startsWith(QStringLiteral("Missing ']': ")));
    EXPECT_EQ(js.Eval(QStringLiteral(R"([{"get":{"name":"x","default":"unset"}}])")),
              QStringLiteral("unset"));

    EXPECT_EQ(js.Eval(QStringLiteral("[1")), QString());
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("Missing ']': [1\r\n"));
}

TEST(JsonScript, MalformedScriptsFail) {
    struct Case {
        const char* script;
        int error;
    };
    // An unknown name with a bare number fails, although the same form with a text gives a
    // placeholder. "return" with an object as its argument is the one row with a type mismatch.
    const Case cases[] = {
        {R"({"a":1})", 424},
        {R"([1])", 424},
        {R"([true])", 424},
        {R"([{"x":1}])", 424},
        {R"([{"alert":"text instead of arguments"}])", 424},
        {R"([{"switch":{"case":"a"}}])", 424},
        {R"([{"switch":{"case":"a","items":["not an entry"]}}])", 424},
        {R"([{"return":{"a":"b"}}])", vb::ErrNo::TypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        cJSONScript js;
        EXPECT_EQ(ErrorNumberOf(js, QString::fromUtf8(c.script)), c.error);
        EXPECT_EQ(js.NestingLevel(), 0);
    }
}

TEST(JsonScript, NestingCapReplacesTheDeepestEvaluation) {
    cJSONScript js;
    // 40 nested commands put the leaf at evaluation 41: still allowed.
    EXPECT_EQ(js.Eval(NestedGets(40)), QStringLiteral("leaf"));
    // One more and the leaf would begin while 41 are in progress.
    EXPECT_EQ(js.Eval(NestedGets(41)), QStringLiteral("ERROR: Nesting level exceeded."));
    // The message takes the place of the leaf and travels out through the defaults like any other
    // text, without an exception. Going further past the cap therefore gives the same single
    // message.
    EXPECT_EQ(js.Eval(NestedGets(60)), QStringLiteral("ERROR: Nesting level exceeded."));
    EXPECT_EQ(js.NestingLevel(), 0);
}
