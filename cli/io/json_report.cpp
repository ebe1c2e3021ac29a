/*
 * Builds each command's result as a nlohmann-json value and returns it as one compact line of
 * text. The functions at the end assemble whole documents from the small builders before them,
 * which settle what becomes null and give the shared parts (a scheme, a point, a module call, an
 * engine design) the same keys in each report. Nothing is kept between calls. nlohmann::json
 * stores an object's keys sorted, so the order of the assignments does not show in the output. A
 * result that failed turns into null or an added error key, so the rest of the document is still
 * written.
 */
#include "cli/io/json_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "cli/bridge/call_outcome.h"
#include "cli/io/text_util.h"

namespace mobrelva_cli {

namespace {

using nlohmann::json;
using mobrelva_designer::ArlValue;
using mobrelva_designer::DesignPoint;
using mobrelva_designer::DesignResult;

// Compact, with invalid UTF-8 (a user's field, a module's message) replaced
// rather than refused.
std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// The answer holds either a value or an error text. The text is dropped here, so null can mean a
// failed computation as well as an ARL that is not finite.
json arl_value(const EngineAnswer<ArlValue>& a) {
    const ArlValue* v = std::get_if<ArlValue>(&a);
    return v != nullptr ? number(v->arl) : json(nullptr);
}

// An asymmetric scheme keeps its upper side in k and h; the two forms have different keys, so a
// reader can tell them apart by k_upper.
json scheme_json(const Scheme& s) {
    if (s.asymmetric)
        return {{"sides", "two"}, {"k_upper", s.k}, {"h_upper", s.h}, {"k_lower", s.k_lower}, {"h_lower", s.h_lower}};
    return {{"sides", sides_word(s.sides)}, {"k", s.k}, {"h", s.h}};
}

json point_json(const ArlPoint& p) {
    // The double braces matter: a list of pairs that each begin with a string becomes an object,
    // while {"mean", p.mean} alone would become an array of two.
    json j = {{"mean", p.mean}};
    const ArlValue* v = p.engine_value();
    j["arl"] = v != nullptr ? number(v->arl) : json(nullptr);
    j["error_estimate"] = v != nullptr ? number(v->error_estimate) : json(nullptr);
    // Present only when the engine left a text, which tells a failed computation from an arl that
    // is null because it is not finite.
    if (const std::string* why = std::get_if<std::string>(&p.engine)) j["engine_error"] = *why;
    // Null both when there is no module result and when its evaluation failed; module_error below
    // separates the two.
    j["arl_module"] = p.module && p.module->ok() ? number(p.module->arl) : json(nullptr);
    j["module_flagged"] = p.flagged();
    if (p.module && !p.module->ok()) j["module_error"] = evaluation_problem(*p.module);
    return j;
}

json messages_json(const std::vector<std::string>& messages) {
    // Started as an array so that no messages gives [] rather than null.
    json list = json::array();
    for (const std::string& m : message_lines(messages)) list.push_back(m);
    return list;
}

// The module's XCUSUMHK call: status (null when it did not return one), h
// and k (null when missing), what ended it ("fault", null when it returned)
// and its messages.
json module_json(const mobrelva_host::CallResult& c, double timeout_seconds, double start_h) {
    const CallOutcome outcome = outcome_of(c);
    // Every outcome but these three counts as a return, and status, h and k are read from the call
    // only then.
    const bool returned = outcome != CallOutcome::not_called && outcome != CallOutcome::fault &&
                          outcome != CallOutcome::timeout;
    json j;
    j["status"] = returned ? json(c.status) : json(nullptr);
    j["h"] = returned && !c.h_missing ? number(c.h) : json(nullptr);
    j["k"] = returned && !c.k_missing ? number(c.k) : json(nullptr);
    // Three cases: a call that was not made gives its own error text, one that returned gives
    // null, and a fault or timeout gives the text made from c.fault and the time limit.
    j["fault"] = outcome == CallOutcome::not_called ? json(c.error)
                 : returned                         ? json(nullptr)
                                                    : json(fault_text(c.fault, timeout_seconds));
    j["messages"] = messages_json(c.messages);
    j["start_h"] = start_h;
    return j;
}

json design_point_json(const DesignPoint& p) {
    return {{"k", p.k}, {"h", p.h}, {"arl_mu0", number(p.arl_mu0)}, {"arl_mu1", number(p.arl_mu1)}};
}

// Writes into the caller's object, so that the design and batch documents carry the same keys.
// schemes is set before the answer is looked at and so is [] on failure; searched_to appears only
// on success and engine_error only on failure.
void add_engine_design(json& j, const EngineAnswer<DesignResult>& engine) {
    j["schemes"] = json::array();
    if (const DesignResult* r = std::get_if<DesignResult>(&engine)) {
        for (const DesignPoint& p : r->schemes) j["schemes"].push_back(design_point_json(p));
        j["minimum"] = {{"k", r->minimum.k}, {"h", r->minimum.h}, {"arl_mu1", number(r->minimum.arl_mu1)}};
        j["searched_to"] = r->searched_to;
    } else {
        j["minimum"] = nullptr;
        j["engine_error"] = std::get<std::string>(engine);
    }
}

}  // namespace

std::string arl_json(const ArlOptions& line, const std::vector<ArlRow>& rows) {
    // Only the first scheme is reported, and line.schemes must hold at least one.
    json j = {{"scheme", scheme_json(line.schemes.front())}, {"start", line.start}, {"points", json::array()}};
    for (const ArlRow& r : rows) {
        json p = point_json(r.point);
        if (r.steady_state) p["steady_state_arl"] = arl_value(*r.steady_state);
        // No key when the row has no delays, null when they hold an error instead of a list, and
        // otherwise a list in which a delay that is not finite is null.
        if (r.delays) {
            const auto* d = std::get_if<std::vector<mobrelva_designer::ArlValue>>(&*r.delays);
            json delays = json::array();
            if (d != nullptr)
                for (const mobrelva_designer::ArlValue& v : *d) delays.push_back(number(v.arl));
            p["delays"] = d != nullptr ? delays : json(nullptr);
        }
        if (!line.quantiles.empty()) {
            json q = json::object();
            for (std::size_t i = 0; i < r.quantiles.size(); ++i) {
                const Quantile* n = std::get_if<Quantile>(&r.quantiles[i]);
                // quantile_texts must run parallel to r.quantiles. n points to the Quantile inside
                // the answer, *n tests whether it holds a value and **n reads it, so null covers
                // both a failed answer and an empty quantile.
                q[line.quantile_texts[i]] = n != nullptr && *n ? json(**n) : json(nullptr);
            }
            p["quantiles"] = q;
        }
        // A row with phase1 needs line.phase1 set as well, as both are dereferenced.
        if (r.phase1) p["phase1"] = phase1_point_json(*line.phase1, *r.phase1);
        j["points"].push_back(p);
    }
    return dumped(j);
}

std::string design_json(const DesignOutcome& o) {
    const ModuleRequest& r = o.request;
    json j = {{"request",
               {{"sides", sides_word(r.sides)},
                {"mu0", r.mu0},
                {"mu1", r.mu1},
                {"arl0", r.arl0},
                {"arl1", r.arl1}}}};
    add_engine_design(j, o.engine);
    if (!o.module_called) {
        j["module"] = nullptr;
        return dumped(j);
    }
    json module = module_json(o.module.attempt.call, o.timeout_seconds, o.module.attempt.start_h);
    // matches is always written, as null when unset, whereas the two ARLs below are left out when
    // absent.
    module["matches"] = o.module.matches ? json(*o.module.matches) : json(nullptr);
    if (o.module.arl_mu0) module["arl_mu0"] = arl_value(*o.module.arl_mu0);
    if (o.module.arl_mu1) module["arl_mu1"] = arl_value(*o.module.arl_mu1);
    j["module"] = module;
    return dumped(j);
}

std::string single_requirement_json(const SingleRequirement& r, const std::optional<Scheme>& scheme,
                                    const ArlValue* arl_mu0, const std::string& error) {
    json j;
    // Without a scheme, whatever the request itself fixed is still shown: a request with k = 0.5
    // and no h gives k 0.5 and h null.
    j["k"] = scheme ? json(scheme->k) : r.k ? json(*r.k) : json(nullptr);
    j["h"] = scheme ? json(scheme->h) : r.h ? json(*r.h) : json(nullptr);
    j["arl_mu0"] = arl_mu0 != nullptr ? number(arl_mu0->arl) : json(nullptr);
    j["request"] = {{"sides", sides_word(r.sides)}, {"mu0", r.mu0}, {"arl0", r.arl0}, {"start", r.start}};
    if (!error.empty()) j["error"] = error;
    return dumped(j);
}

std::string side_intervals_json(const SingleRequirement& r, const mobrelva_designer::SideIntervals* sides,
                                const ArlValue* arl_mu0, const std::string& error) {
    json j;
    // k and k_lower must both be set in the request, even when sides is null: they are read
    // without a test.
    j["k_upper"] = *r.k;
    j["h_upper"] = sides != nullptr ? json(sides->h_upper) : json(nullptr);
    j["k_lower"] = *r.k_lower;
    j["h_lower"] = sides != nullptr ? json(sides->h_lower) : json(nullptr);
    j["arl_mu0"] = arl_mu0 != nullptr ? number(arl_mu0->arl) : json(nullptr);
    j["side_arl"] = sides != nullptr ? number(sides->side_arl) : json(nullptr);
    j["request"] = {{"sides", "two"}, {"mu0", r.mu0}, {"arl0", r.arl0}};
    if (!error.empty()) j["error"] = error;
    return dumped(j);
}

std::string profile_json(const Profile& profile) {
    json j = {{"start", profile.start}, {"curves", json::array()}, {"requirements", json::array()}};
    for (const ProfileCurve& c : profile.curves) {
        json curve = scheme_json(c.scheme);
        curve["label"] = c.label;
        curve["points"] = json::array();
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            json p = point_json(c.points[i]);
            // upper, lower and carl are read with the index of points, so each one in use must be
            // as long as points.
            if (profile.each_side) {
                p["upper_arl"] = arl_value(c.upper[i]);
                p["lower_arl"] = arl_value(c.lower[i]);
            }
            if (profile.phase1) p["phase1"] = profile_phase1_json(*profile.phase1, c.carl[i]);
            curve["points"].push_back(p);
        }
        j["curves"].push_back(curve);
    }
    for (const RequirementPoint& r : profile.requirements)
        j["requirements"].push_back({{"mean", r.mean}, {"arl", r.arl}});
    return dumped(j);
}

std::string batch_row_json(std::size_t line_number, std::string_view line, const BatchHeader& header,
                           const BatchResult& result) {
    json input = json::object();
    const std::vector<std::string> fields = echoed_fields(line, header);
    // Stops at the shorter of the two lists: with four column names and three fields, input gets
    // three keys, and fields beyond the last name are dropped.
    for (std::size_t i = 0; i < fields.size() && i < header.names.size(); ++i) input[header.names[i]] = fields[i];
    json j = {{"row", line_number}, {"input", input}, {"status", batch_status_name(result.status)},
              {"message", result.message}};
    j["module"] = result.call ? module_json(*result.call, result.timeout_seconds, result.start_h) : json(nullptr);
    // The test is needed: indexing a null json by key turns it into an object, so a row without a
    // call would lose its null module.
    if (result.call) {
        j["module"]["arl_mu0"] = result.arl_mu0 ? json(*result.arl_mu0) : json(nullptr);
        j["module"]["arl_mu1"] = result.arl_mu1 ? json(*result.arl_mu1) : json(nullptr);
    }
    if (result.engine) {
        add_engine_design(j, *result.engine);
    } else {
        // The same keys as add_engine_design() writes, so that a reader finds schemes and minimum
        // on every row; no engine_error, as there was no answer.
        j["schemes"] = json::array();
        j["minimum"] = nullptr;
    }
    // The key depends on the header alone, so all rows of one batch have it or none do; null
    // stands for a design that is absent or failed.
    if (header.has_phase1()) {
        const auto* g = result.guaranteed ? std::get_if<mobrelva_designer::GuaranteedDesign>(&*result.guaranteed)
                                          : nullptr;
        j["guaranteed"] = g != nullptr ? json{{"h1", g->h}, {"prob_at_least", g->prob_at_least.value}} : json(nullptr);
    }
    return dumped(j);
}

}  // namespace mobrelva_cli
