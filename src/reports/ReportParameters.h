#pragma once

namespace zelvan::db {
class DataModel;
}

namespace zelvan::engine {
class ReportDataset;
}

namespace zelvan::reports {

// Feeds the stored parameters of the subscription being run (TransparantieParams) into each query of its
// layout, just before the query opens.
class ReportParameters {
public:
    explicit ReportParameters(db::DataModel& data) : m_data(data) {}

    // Every stored row is assigned to the query's parameter of the same name, in any case; a name the
    // query lacks is skipped without a word, and of two rows with one name the later wins. Outside a
    // report run (the invoice export) no subscription is loaded, so no stored row applies. A failure to
    // read the rows is raised into the export.
    void ReportDesignerDialog1BeforeOpenDataset(engine::ReportDataset& dataset);

private:
    db::DataModel& m_data;
};

} // namespace zelvan::reports
