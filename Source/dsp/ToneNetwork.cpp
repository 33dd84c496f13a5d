/*
 * Evaluates the network's rate-dependent constants as polynomials in the rate, then passes them to
 * the coefficient evaluator on each call.
 */
#include "dsp/ToneNetwork.h"

namespace tnp = tone_network_polynomials;

void ToneNetwork::prepare (double f) noexcept
{
    for (int i = 0; i < tnp::numConstants; ++i)
    {
        const double* c = tnp::rateCoefficients[i];
        double value = c[0];
        // Horner form: c[0] multiplies the highest power of f, c[rateDegree] is the constant term.
        for (int n = 1; n <= tnp::rateDegree; ++n)
            value = value * f + c[n];
        constants[(std::size_t) i] = value;
    }
}

void ToneNetwork::computeCoefficients (double sB, double sM, double sT, double sV, double* a, double* b) const noexcept
{
    tnp::evaluateCoefficients (constants.data (), sB, sM, sT, sV, a, b);
}
