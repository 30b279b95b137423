#pragma once

#include "CModule.h"
#include "CommandIds.h"
#include "QueryKeys.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

// What the student and teacher modules share: the relation query over a selection of
// people. It carries every person's link under the module's key; the operation log starts
// 180 days before the latest operation of any of them. Whether a person has anything to
// show under another relation is the module's own answer (HasRelated).
template <class Record> class CModulePersonT : public CProgramModuleT<Record>
{
public:
    int MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const override
    {
        const int base = CModule::MakeRelateQuery(items, command, query, user);
        if (base != 0)
            return base;
        QStringList links;
        bool available = false;
        double operMax = 0;
        for (const CXItem* item : items) {
            const auto* person = static_cast<const Record*>(item);
            const QString link = person->GetLink();
            if (!link.isEmpty() && !links.contains(link))
                links << link;
            if (command == ID_REL_OPERLOG) {
                operMax = std::max(operMax, person->Oper().m_end.Day());
                continue;
            }
            const int has = HasRelated(*person, command);
            if (has < 0)
                return 0;
            available = available || has > 0;
        }
        query.SetText(Record::MduID, links.join(u' '));
        if (command == ID_REL_OPERLOG) {
            if (operMax <= 0)
                return 0;
            query.SetDate(QKEY_DATE_FROM, XDateTime(std::floor(operMax) - 180));
            return 1;
        }
        AddRelateDates(command, query);
        return available ? 1 : 0;
    }

protected:
    // 1 when the person has records under the relation command, 0 when not, -1 when the
    // command is none of the module's relations (no query).
    virtual int HasRelated(const Record& person, int command) const = 0;
    // Dates a relation's query starts with; none unless the module gives them.
    virtual void AddRelateDates(int /*command*/, CXMap& /*query*/) const {}
};
