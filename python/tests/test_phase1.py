"""The estimated-parameter functions against the commands' JSON for the same
requests (arl --phase1, design --phase1 --coverage or --guarantee, design
--phase1-size),
and their errors."""

import json

import pytest

import mobrelva

# (sides, k, h, mean, start, phase1, subgroup_size, sigma): every moment and
# quantile given; sigma known with subgroups and a head start; and a Phase I
# sample so small that the mean CARL is absent and the 90% quantile beyond
# what the quadrature resolves.
CARL_REQUESTS = [
    ("one", 0.5, 4, 0.0, 0.0, 50, 1, "estimated"),
    ("two", 0.5, 5, 0.5, 1.0, 20, 5, "known"),
    ("one", 0.5, 4, 0.0, 0.0, 5, 1, "estimated"),
]
PS, AT_LEAST = ["0.1", "0.5", "0.9"], ["100", "200"]


def fields(e):
    return None if e is None else (e.value, e.error_estimate)


@pytest.mark.parametrize("sides, k, h, mean, start, phase1, subgroup_size, sigma", CARL_REQUESTS)
def test_carl_functions_match_the_command(host, sides, k, h, mean, start, phase1, subgroup_size, sigma):
    done = host("arl", "--sides", sides, "--k", k, "--h", h, "--start", start, "--phase1", phase1, "--subgroup-size",
                subgroup_size, "--sigma", sigma, "--carl-quantiles", ",".join(PS), "--at-least", ",".join(AT_LEAST),
                mean, "--format", "json", check=False)
    # Exit 3 where a value is left out as unresolved.
    assert done.returncode in (0, 3), done.stderr
    point = json.loads(done.stdout)["points"][0]["phase1"]
    errors = point["error_estimates"]
    sample = dict(phase1=phase1, subgroup_size=subgroup_size, sigma=sigma, sides=sides, start=start)
    quantiles = mobrelva.carl_quantiles(k, h, mean, [float(p) for p in PS], **sample)
    for p, q in zip(PS, quantiles):
        if point["carl_quantiles"][p] is None:
            # The command leaves out what is not resolved to 1e-6 relative.
            assert q.error_estimate > 1e-6 * q.value, p
        else:
            assert fields(q) == (point["carl_quantiles"][p], errors["carl_quantiles"][p]), p
    for a in AT_LEAST:
        assert fields(mobrelva.carl_prob_at_least(k, h, mean, float(a), **sample)) == (
            point["prob_at_least"][a], errors["prob_at_least"][a]), a
    m = mobrelva.carl_moments(k, h, mean, **sample)
    for moment, note, name in ((m.mean, m.mean_note, "mean_carl"), (m.sd, m.sd_note, "sdarl")):
        expected = None if point[name] is None else (point[name], errors[name])
        assert fields(moment) == expected and note == point.get(name + "_note"), name


# (sides, k, arl0, phase1, subgroup_size, sigma, guarantee, start)
GUARANTEES = [("one", 0.5, 370, 100, 1, "estimated", 0.1, 0.0), ("two", 0.5, 370, 50, 5, "known", 0.05, 1.0)]


@pytest.mark.parametrize("sides, k, arl0, phase1, subgroup_size, sigma, guarantee, start", GUARANTEES)
def test_guaranteed_h_matches_the_command(host, sides, k, arl0, phase1, subgroup_size, sigma, guarantee, start):
    expected = host.json("design", "--sides", sides, "--k", k, "--arl0", arl0, "--phase1", phase1, "--subgroup-size",
                         subgroup_size, "--sigma", sigma, "--guarantee", guarantee, "--start", start)
    g = mobrelva.guaranteed_h(k, arl0=arl0, phase1=phase1, guarantee=guarantee, subgroup_size=subgroup_size,
                              sigma=sigma, sides=sides, start=start)
    assert (g.h, g.h_error_estimate, fields(g.prob_at_least)) == (
        expected["h"], expected["h_error_estimate"],
        (expected["phase1"]["prob_at_least"], expected["phase1"]["prob_at_least_error"]))
    # The coverage 1 - guarantee asks for the same h, as --coverage does.
    covered = host.json("design", "--sides", sides, "--k", k, "--arl0", arl0, "--phase1", phase1, "--subgroup-size",
                        subgroup_size, "--sigma", sigma, "--coverage", 1 - guarantee, "--start", start)
    c = mobrelva.guaranteed_h(k, arl0=arl0, phase1=phase1, coverage=1 - guarantee, subgroup_size=subgroup_size,
                              sigma=sigma, sides=sides, start=start)
    assert c.h == covered["h"] and c.h == pytest.approx(g.h, rel=1e-9)


# (sides, k, h, arl0, shortfall, guarantee, subgroup_size, sigma)
SIZES = [("one", 0.5, 5, 370, 0.2, 0.1, 1, "estimated"), ("two", 0.5, 5, 370, 0.1, 0.1, 4, "known")]


@pytest.mark.parametrize("sides, k, h, arl0, shortfall, guarantee, subgroup_size, sigma", SIZES)
def test_phase1_size_matches_the_command(host, sides, k, h, arl0, shortfall, guarantee, subgroup_size, sigma):
    expected = host.json("design", "--sides", sides, "--k", k, "--h", h, "--arl0", arl0, "--phase1-size",
                         "--shortfall", shortfall, "--guarantee", guarantee, "--subgroup-size", subgroup_size,
                         "--sigma", sigma)
    size = mobrelva.phase1_size(k, h, arl0=arl0, guarantee=guarantee, shortfall=shortfall,
                                subgroup_size=subgroup_size, sigma=sigma, sides=sides)
    assert (size.m, fields(size.prob_at_least)) == (
        expected["m"], (expected["prob_at_least"], expected["prob_at_least_error"]))


BAD_CALLS = [
    (lambda: mobrelva.carl_prob_at_least(0.5, 4, 0.0, 200, phase1=1), "carl_prob_at_least: .*at least 2"),
    (lambda: mobrelva.carl_quantiles(0.5, 4, 0.0, [0.5], phase1=1), "carl_quantiles: .*at least 2"),
    (lambda: mobrelva.carl_moments(0.5, 4, 0.0, phase1=1), "carl_moments: .*at least 2"),
    (lambda: mobrelva.guaranteed_h(0.5, arl0=370, phase1=1, guarantee=0.1), "guaranteed_h: .*at least 2"),
    (lambda: mobrelva.carl_moments(0.5, 4, 0.0, phase1=50, sigma="exact"), "carl_moments: sigma"),
    (lambda: mobrelva.carl_quantiles(0.5, 4, 0.0, [1.5], phase1=50), "carl_quantiles: "),
    (lambda: mobrelva.carl_prob_at_least(0.5, 4, 0.0, 200, phase1=50, sides="crosier"), "carl_prob_at_least: Crosier"),
    (lambda: mobrelva.phase1_size(0.5, 5, arl0=370, guarantee=0.1, subgroup_size=0), "phase1_size: .*subgroup"),
    # The known-parameter ARL (about 930) is below the required 1000.
    (lambda: mobrelva.phase1_size(0.5, 5, arl0=1000, guarantee=0.1), "phase1_size: "),
    # A guarantee of 0.9 lets 90% of the samples fall short: most likely a coverage.
    (lambda: mobrelva.guaranteed_h(0.5, arl0=370, phase1=50, guarantee=0.9),
     r"guaranteed_h: guarantee=0.9 is the probability allowed to fall short \(at most 0.5\); did you mean "
     r"coverage=0.9\?"),
    (lambda: mobrelva.phase1_size(0.5, 5, arl0=370, guarantee=0.6), r"phase1_size: .*did you mean coverage=0.6\?"),
    (lambda: mobrelva.guaranteed_h(0.5, arl0=370, phase1=50, guarantee=0.1, coverage=0.9),
     "guaranteed_h: .*pass one of them"),
    (lambda: mobrelva.phase1_size(0.5, 5, arl0=370), "phase1_size: needs coverage"),
    (lambda: mobrelva.guaranteed_h(0.5, arl0=370, phase1=50, coverage=1.0), "guaranteed_h: coverage must lie"),
]


@pytest.mark.parametrize("call, message", BAD_CALLS)
def test_bad_arguments_raise_the_engines_message(call, message):
    with pytest.raises(ValueError, match="^" + message):
        call()
