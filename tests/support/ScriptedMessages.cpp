/*
 * Each instance takes over as presenter and hands back the one it replaced, so instances must
 * nest.
 */
#include "ScriptedMessages.h"

ScriptedMessages::ScriptedMessages() : m_previous(setMessagePresenter(this)) {}

ScriptedMessages::~ScriptedMessages() {
    setMessagePresenter(m_previous);
}

int ScriptedMessages::present(const MsgRequest &req) {
    m_requests.append(req);
    if (req.kind == 4)
        return answers.isEmpty() ? 6 : answers.dequeue();
    return 1;
}
