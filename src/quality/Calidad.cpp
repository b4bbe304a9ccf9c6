/*
 * Examines the loaded, unsent parcels of the current lot for streets spelled in several ways,
 * repeated addresses, and numbers or codes that stand out on their street, and replaces spellings
 * when asked. Analizar reads the rows once, gathers spellings into forms and forms into normalized
 * keys, links rare keys to likely correct ones, then sorts the rows by key and sweeps each street.
 * Unificar writes one spelling over others and records a lot event plus the parcel changes in the
 * history. UltimaUnificacion finds such an event, and DeshacerUnificacion reverses it from those
 * records.
 */
#include "quality/Calidad.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "data/ClaveCalle.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "history/Historial.h"
#include "parcel/CapturaParcela.h"
#include "services/CBaseDatos.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"

namespace calidad {

const QString kSinUnificar =
    QStringLiteral("No hay parcelas sin enviar con esa calle en el Varesta: no se cambió nada.");
const QString kUnificacionCambiada = QStringLiteral(
    "%1 de las %2 parcelas de la unificación se enviaron o cambiaron de calle después: no se "
    "deshizo nada. Vea el historial del lote.");

qint64 GrupoCalle::parcelas() const {
    qint64 n = 0;
    for (const Ortografia& o : ortografias) {
        n += o.parcelas;
    }
    return n;
}

namespace {

// Longest street text that gets written: Unificar cuts the chosen spelling to this length before
// checking and storing it.
constexpr int kLargoCalle = 30;

// Una parcela leída, en poco lugar: un millón caben en unos 48 MB.
struct Fila {
    qint64 id;
    qint32 partido, planilla, partida, parcela;
    qint32 ortografia;  // índice en las formas
    qint32 numero;
    qint32 codigoPostal;
    qint32 localidad;  // índice en las localidades
    bool medio;
};

// Una forma de escribir la calle en un partido.
struct Forma {
    qint32 partido;
    QString texto;
    qint64 parcelas = 0;
    // Index into the vector of keys. It stays at -1 until Analizar has read the rows and
    // normalized the spellings.
    qint32 clave = -1;
};

// Las formas con la misma clave en un partido.
struct Clave {
    qint32 partido;
    QString texto;
    qint64 parcelas = 0;
    QList<qint32> formas{};
    qint32 raiz = -1;  // la clave mucho más usada de la que ésta sería una errata
};

// Textos repetidos guardados una vez: se buscan por sus bytes sin copiarlos.
class Internados {
  public:
    // Gives the index of a text and adds it when it is new, so equal indices mean equal bytes.
    // Reading MITRE, BELGRANO, MITRE yields 0, 1, 0. Rows can then hold and compare a number
    // instead of a string.
    qint32 Buscar(QByteArrayView bytes) {
        const QByteArray crudo = QByteArray::fromRawData(bytes.data(), bytes.size());
        const auto it = indices_.constFind(crudo);
        if (it != indices_.cend()) {
            return *it;
        }
        const auto n = static_cast<qint32>(textos_.size());
        // The stored key has to be a deep copy: crudo only points at the caller's bytes, which may
        // be gone after this call.
        indices_.insert(QByteArray(bytes.data(), bytes.size()), n);
        textos_ << QString::fromUtf8(bytes);
        return n;
    }
    const QString& Texto(qint32 i) const { return textos_[i]; }

  private:
    QHash<QByteArray, qint32> indices_;
    QStringList textos_;
};

// Las variantes de una clave con una y dos letras menos (y ella misma), como huellas de 32 bits
// junto con el partido: dos claves a k ediciones comparten alguna variante de hasta k borrados.
// Una huella igual por azar sólo suma una comparación.
void variantes(const QString& clave, qint32 partido, int borrados, std::vector<quint32>& salida) {
    const qsizetype n = clave.size();
    // Hashes the key while skipping the letters at positions sin1 and sin2; -1 matches no position
    // and skips nothing. MITRE without its second letter therefore gives the same value as the
    // whole of MTRE, which is how a missing letter is found.
    const auto huella = [&](qsizetype sin1, qsizetype sin2) {
        quint64 h = 1469598103934665603ULL ^ static_cast<quint64>(partido);
        for (qsizetype i = 0; i < n; ++i) {
            if (i != sin1 && i != sin2) {
                h = (h ^ clave[i].unicode()) * 1099511628211ULL;
            }
        }
        return static_cast<quint32>(h ^ (h >> 32));
    };
    salida.clear();
    salida.push_back(huella(-1, -1));
    if (borrados >= 1) {
        for (qsizetype i = 0; i < n; ++i) {
            salida.push_back(huella(i, -1));
            if (borrados >= 2) {
                // Starting at i + 1 takes each pair of positions once. A key of 10 letters with
                // two deletions gives 1 + 10 + 45 = 56 variants before repeats are removed.
                for (qsizetype j = i + 1; j < n; ++j) {
                    salida.push_back(huella(i, j));
                }
            }
        }
    }
    // Double letters give the same variant twice: CALLE without either L is CALE. Removing repeats
    // keeps the index shorter and avoids walking the same candidates again.
    std::sort(salida.begin(), salida.end());
    salida.erase(std::unique(salida.begin(), salida.end()), salida.end());
}

// Erratas: cada clave poco usada busca, entre las del partido al menos kVecesMasUsada veces más
// usadas, una a una o dos ediciones con los mismos números. Sólo las candidatas a "bien
// escrita" van al índice de variantes; las raras lo consultan.
void buscarErratas(std::vector<Clave>& claves) {
    // Lo más usado de cada partido: una clave con menos de la quinta parte no puede ser errata
    // de ninguna.
    QHash<qint32, qint64> maximo;
    for (const Clave& c : claves) {
        qint64& m = maximo[c.partido];
        m = std::max(m, c.parcelas);
    }
    std::vector<std::pair<quint32, qint32>> indice;
    std::vector<quint32> v;
    for (qint32 i = 0; i < static_cast<qint32>(claves.size()); ++i) {
        const Clave& c = claves[i];
        const int k = EdicionesAdmitidas(c.texto.size());
        // A key with fewer than kVecesMasUsada parcels cannot be the correct spelling of another,
        // since even a key with a single parcel requires that many. Leaving it out keeps the index
        // small.
        if (k == 0 || c.parcelas < kVecesMasUsada) {
            continue;
        }
        variantes(c.texto, c.partido, k, v);
        for (quint32 h : v) {
            indice.emplace_back(h, i);
        }
    }
    // The binary search below needs the pairs ordered by hash, so the index must be complete and
    // sorted before the first lookup.
    std::sort(indice.begin(), indice.end());
    for (qint32 i = 0; i < static_cast<qint32>(claves.size()); ++i) {
        Clave& c = claves[i];
        // Skips a key that is too common for any other in its partido to outnumber it by the
        // required factor. If the factor is 5 and the most used key has 100 parcels, a key with 21
        // is skipped (105 > 100) and one with 20 goes on.
        if (c.parcelas * kVecesMasUsada > maximo.value(c.partido)) {
            continue;
        }
        const int k = EdicionesAdmitidas(c.texto.size());
        if (k == 0) {
            continue;
        }
        variantes(c.texto, c.partido, k, v);
        const QString numeros = Numeros(c.texto);
        qint32 mejor = -1;
        for (quint32 h : v) {
            // Finds the first pair with this hash; the loop then walks the run of equal hashes,
            // which lists the keys that share the variant.
            auto it = std::lower_bound(indice.begin(), indice.end(), h,
                                       [](const auto& e, quint32 x) { return e.first < x; });
            for (; it != indice.end() && it->first == h; ++it) {
                const Clave& otra = claves[it->second];
                // Drops the key itself, the candidate already chosen, keys of another partido that
                // coincide by hash, and keys not used enough more than this one.
                if (it->second == i || it->second == mejor || otra.partido != c.partido ||
                    otra.parcelas < c.parcelas * kVecesMasUsada) {
                    continue;
                }
                // The most used candidate wins, and a tie keeps the one found first. Testing this
                // before Distancia spares the costlier comparison for candidates that could not
                // win.
                if (mejor >= 0 && claves[mejor].parcelas >= otra.parcelas) {
                    continue;
                }
                // The tolerance comes from the shorter of the two keys, so a short name does not
                // gain the margin of a longer one. Distancia gets the same limit that its result
                // is compared with.
                const int admitidas =
                    EdicionesAdmitidas(std::min(c.texto.size(), otra.texto.size()));
                // A shared hash is just a hint, so the real distance decides. The numbers must
                // also match: CALLE 12 and CALLE 13 are one edit apart yet are different streets.
                if (Distancia(c.texto, otra.texto, admitidas) <= admitidas &&
                    Numeros(otra.texto) == numeros) {
                    mejor = it->second;
                }
            }
        }
        c.raiz = mejor;
    }
}

// Follows the links up to the key that has no root of its own. If A points to B and B to C, both A
// and B end in C and fall into one group. Each link goes to a key with at least kVecesMasUsada
// times the parcels.
qint32 raizDe(const std::vector<Clave>& claves, qint32 i) {
    // La cadena sube siempre hacia más usadas: termina.
    while (claves[i].raiz >= 0) {
        i = claves[i].raiz;
    }
    return i;
}

QList<Ortografia> ortografiasDe(const std::vector<Forma>& formas, const QList<qint32>& indices) {
    QList<Ortografia> r;
    for (qint32 f : indices) {
        r << Ortografia{formas[f].texto, formas[f].parcelas};
    }
    // Most used spelling first; equal counts go by text, so the order does not depend on how the
    // rows were read.
    std::sort(r.begin(), r.end(), [](const Ortografia& a, const Ortografia& b) {
        return a.parcelas != b.parcelas ? a.parcelas > b.parcelas : a.calle < b.calle;
    });
    return r;
}

// La forma más usada de una clave.
QString formaMasUsada(const std::vector<Forma>& formas, const Clave& clave) {
    // Starts from the first form, which exists because a key is created when its first form
    // arrives. On a tie the earlier form stays.
    qint32 mejor = clave.formas.value(0);
    for (qint32 f : clave.formas) {
        if (formas[f].parcelas > formas[mejor].parcelas) {
            mejor = f;
        }
    }
    return formas[mejor].texto;
}

// El valor más usado entre [desde, hasta) de orden según campo, y en cuántas.
template <typename Campo>
std::pair<qint32, qint64> masUsado(const std::vector<Fila>& filas, const std::vector<qint32>& orden,
                                   size_t desde, size_t hasta, Campo campo) {
    QHash<qint32, qint64> cuenta;
    for (size_t i = desde; i < hasta; ++i) {
        ++cuenta[campo(filas[orden[i]])];
    }
    std::pair<qint32, qint64> mejor{0, 0};
    // QHash has no fixed order, so equal counts are settled by the smaller value; otherwise the
    // answer could change between runs. For an empty range the result is {0, 0}.
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it) {
        if (it.value() > mejor.second || (it.value() == mejor.second && it.key() < mejor.first)) {
            mejor = {it.key(), it.value()};
        }
    }
    return mejor;
}

}  // namespace

Resultado Analizar(Sesion& sesion) {
    return Analizar(sesion, Abreviaturas::DeCarpeta(sesion.carpetaAplicacion));
}

// Works in stages that depend on each other: forms need the rows, keys need the final count of
// each form, the search for misspellings needs the final count of each key, and the sweep needs
// every form to have its key. It reads the database and writes nothing.
Resultado Analizar(Sesion& sesion, const Abreviaturas& abreviaturas) {
    Resultado resultado;
    std::vector<Fila> filas;
    std::vector<Forma> formas;
    Internados calles;
    Internados localidades;
    QHash<quint64, qint32> formaDe;  // partido y calle internada -> forma
    {
        // The enclosing block limits the life of the statement to the reading; the rest of the
        // analysis works on what is in memory.
        Sentencia consulta(
            sesion.conexionLocal,
            QStringLiteral("SELECT rowid, par_Pdo, par_Planilla, par_Pda, par_ParN, par_Calle, "
                           "par_Nro, par_Medio, par_CodPo, par_Localidad FROM Parcelas WHERE "
                           "cuit=? AND numero=? AND par_Enviado=0 AND par_Cargado=1 AND "
                           "par_NoUbicada=0 AND ") +
                QLatin1String(kCallesCargadas));
        consulta.valor(1, sesion.cuitActual.toDouble());
        consulta.entero(2, sesion.numeroActual);
        while (consulta.paso()) {
            Fila f{};
            f.id = consulta.enteroGuardado(0).value_or(0);
            f.partido = static_cast<qint32>(consulta.enteroGuardado(1).value_or(0));
            f.planilla = static_cast<qint32>(consulta.enteroGuardado(2).value_or(0));
            f.partida = static_cast<qint32>(consulta.enteroGuardado(3).value_or(0));
            f.parcela = static_cast<qint32>(consulta.enteroGuardado(4).value_or(0));
            const qint32 calle = calles.Buscar(consulta.textoUtf8(5));
            // A null number becomes 0, which the checks below treat as an address without a
            // number.
            f.numero = static_cast<qint32>(consulta.enteroGuardado(6).value_or(0));
            f.medio = consulta.enteroGuardado(7).value_or(0) != 0;
            f.codigoPostal = static_cast<qint32>(consulta.enteroGuardado(8).value_or(0));
            f.localidad = localidades.Buscar(consulta.textoUtf8(9));
            // Packs the partido into the high 32 bits and the street index into the low ones:
            // partido 2 with street 3 gives 2 * 2^32 + 3. The cast through quint32 keeps a
            // negative value from spreading its sign over the other half.
            const quint64 k = (static_cast<quint64>(static_cast<quint32>(f.partido)) << 32) |
                              static_cast<quint32>(calle);
            auto it = formaDe.find(k);
            if (it == formaDe.end()) {
                it = formaDe.insert(k, static_cast<qint32>(formas.size()));
                // The same text in two partidos makes two forms, since grouping is done within a
                // partido.
                formas.push_back(Forma{f.partido, calles.Texto(calle)});
            }
            f.ortografia = *it;
            ++formas[*it].parcelas;
            filas.push_back(f);
        }
    }
    resultado.parcelasLeidas = static_cast<qint64>(filas.size());

    // Claves por partido.
    std::vector<Clave> claves;
    QHash<QString, qint32> claveDe;
    for (qint32 i = 0; i < static_cast<qint32>(formas.size()); ++i) {
        Forma& f = formas[i];
        const QString texto = ClaveNormalizada(f.texto, abreviaturas);
        // The separator keeps the two parts from running together: without it, partido 5 with "12
        // DE OCTUBRE" and partido 51 with "2 DE OCTUBRE" would both read "512 DE OCTUBRE".
        const QString k = QString::number(f.partido) + u'|' + texto;
        auto it = claveDe.find(k);
        if (it == claveDe.end()) {
            it = claveDe.insert(k, static_cast<qint32>(claves.size()));
            claves.push_back(Clave{f.partido, texto});
        }
        f.clave = *it;
        claves[*it].parcelas += f.parcelas;
        claves[*it].formas << i;
    }
    // Has to wait for the loop above to end, because it compares parcel totals per key and those
    // are still growing there.
    buscarErratas(claves);

    // Grupos: los de la clave con más de una forma; los probables, por su raíz.
    QList<GrupoCalle> probables;
    QHash<qint32, QList<qint32>> erratasDe;
    for (qint32 i = 0; i < static_cast<qint32>(claves.size()); ++i) {
        if (claves[i].raiz >= 0) {
            // Filed under the top of the chain rather than the immediate root, so linked
            // misspellings come out as one probable group.
            erratasDe[raizDe(claves, i)] << i;
        }
    }
    for (qint32 i = 0; i < static_cast<qint32>(claves.size()); ++i) {
        const Clave& c = claves[i];
        // Several spellings that normalize to the same key form a firm group. The same key can
        // appear again in a probable group below, if others were linked to it.
        if (c.formas.size() > 1) {
            resultado.calles << GrupoCalle{c.partido, false, ortografiasDe(formas, c.formas)};
        }
        const auto erratas = erratasDe.constFind(i);
        if (erratas != erratasDe.cend()) {
            // A copy, because the spellings of the misspelled keys are appended to it while the
            // key's own list must stay as it is for formaMasUsada.
            QList<qint32> todas = c.formas;
            for (qint32 e : *erratas) {
                todas << claves[e].formas;
            }
            probables << GrupoCalle{c.partido, true, ortografiasDe(formas, todas)};
        }
    }
    const auto porPartidoYCalle = [](const GrupoCalle& a, const GrupoCalle& b) {
        return a.partido != b.partido ? a.partido < b.partido : a.propuesta() < b.propuesta();
    };
    std::sort(resultado.calles.begin(), resultado.calles.end(), porPartidoYCalle);
    std::sort(probables.begin(), probables.end(), porPartidoYCalle);
    // Firm groups go first and probable ones after, each part sorted on its own by partido and
    // proposed street.
    resultado.calles << probables;

    // Las parcelas ordenadas por clave, número, "y 1/2" y localidad: las duplicadas quedan
    // juntas y los números de cada calle, en orden.
    std::vector<qint32> orden(filas.size());
    // Sorting moves indices instead of whole rows, and filas keeps the order in which it was read.
    for (size_t i = 0; i < filas.size(); ++i) {
        orden[i] = static_cast<qint32>(i);
    }
    const auto claveDeFila = [&](const Fila& f) { return formas[f.ortografia].clave; };
    std::sort(orden.begin(), orden.end(), [&](qint32 a, qint32 b) {
        const Fila& x = filas[a];
        const Fila& y = filas[b];
        // The rowid at the end breaks the remaining ties, so the order is the same each time.
        // Since a key belongs to one partido, a run of equal keys is one street of one partido.
        return std::tuple(claveDeFila(x), x.numero, x.medio, x.localidad, x.id) <
               std::tuple(claveDeFila(y), y.numero, y.medio, y.localidad, y.id);
    });
    const auto hallada = [&](const Fila& f) {
        // Carries the spelling stored in the parcel, not the normalized key, so the operator sees
        // what is written there.
        return ParcelaHallada{f.id,           f.planilla,
                              f.partido,      f.partida,
                              f.parcela,      formas[f.ortografia].texto,
                              f.numero,       f.medio,
                              f.codigoPostal, localidades.Texto(f.localidad)};
    };
    QList<Hallazgo> numeros;
    QList<Hallazgo> codigos;
    size_t desde = 0;
    while (desde < orden.size()) {
        const qint32 clave = claveDeFila(filas[orden[desde]]);
        // Advances to the end of the key's run. The half-open range [desde, hasta) is what the
        // three checks below share.
        size_t hasta = desde;
        while (hasta < orden.size() && claveDeFila(filas[orden[hasta]]) == clave) {
            ++hasta;
        }
        const Clave& c = claves[clave];
        const QString nombre = formaMasUsada(formas, c);
        // Duplicadas: mismo número (no cero: sin número no hay con qué comparar), "y 1/2" y
        // localidad.
        for (size_t i = desde; i < hasta;) {
            const Fila& f = filas[orden[i]];
            size_t j = i + 1;
            while (j < hasta && filas[orden[j]].numero == f.numero &&
                   filas[orden[j]].medio == f.medio && filas[orden[j]].localidad == f.localidad) {
                ++j;
            }
            // Needs a number other than zero and at least two parcels. With numbers 100, 100, 100,
            // 120 and equal remaining fields, j stops at 3 and one finding with three parcels is
            // made; the next pass begins at 120.
            if (f.numero != 0 && j - i > 1) {
                Hallazgo h{TipoHallazgo::Duplicado,
                           c.partido,
                           nombre,
                           QStringLiteral("%1 parcelas con el mismo domicilio").arg(j - i),
                           {}};
                for (size_t k = i; k < j; ++k) {
                    h.parcelas << hallada(filas[orden[k]]);
                }
                resultado.duplicados << h;
            }
            i = j;
        }
        // Números: los de la calle ya están en orden.
        size_t primero = desde;
        // Parcels without a number are left out here, since their zeros would pull the quartiles
        // down.
        while (primero < hasta && filas[orden[primero]].numero == 0) {
            ++primero;
        }
        const size_t cuantos = hasta - primero;
        if (cuantos >= static_cast<size_t>(kMinimoNumeros)) {
            const auto numero = [&](size_t k) { return filas[orden[primero + k]].numero; };
            // The numbers are sorted, so the quartiles are read by position: with 20 of them,
            // positions 5 and 15. The arithmetic is in 64 bits so that the multiplied widths do
            // not overflow.
            const qint64 q1 = numero(cuantos / 4);
            const qint64 q3 = numero((cuantos * 3) / 4);
            // The minimum width matters when the numbers are crowded. If both quartiles are 100
            // the distance is zero, and without a floor a 102 would already count as out of range.
            const qint64 ancho = std::max<qint64>(q3 - q1, kAnchoMinimo);
            // The limits lie kAnchosFuera widths beyond the quartiles. Using quartiles rather than
            // the extremes keeps one absurd number from stretching the range that should expose
            // it.
            const qint64 bajo = q1 - kAnchosFuera * ancho;
            const qint64 alto = q3 + kAnchosFuera * ancho;
            Hallazgo h{TipoHallazgo::Numero,
                       c.partido,
                       nombre,
                       QStringLiteral("números de %1 a %2 (la mitad entre %3 y %4)")
                           .arg(numero(0))
                           .arg(numero(cuantos - 1))
                           .arg(q1)
                           .arg(q3),
                       {}};
            for (size_t k = primero; k < hasta; ++k) {
                const Fila& f = filas[orden[k]];
                if (f.numero < bajo || f.numero > alto) {
                    h.parcelas << hallada(f);
                }
            }
            if (!h.parcelas.isEmpty()) {
                numeros << h;
            }
        }
        // Código postal y localidad: sólo si la calle tiene uno claramente más usado.
        const qint64 total = static_cast<qint64>(hasta - desde);
        if (total >= kMinimoCodigos) {
            const auto cp =
                masUsado(filas, orden, desde, hasta, [](const Fila& f) { return f.codigoPostal; });
            const auto loc =
                masUsado(filas, orden, desde, hasta, [](const Fila& f) { return f.localidad; });
            // Clear means at least three quarters, tested without division. Of 20 parcels, 15 are
            // enough (60 >= 60) and 14 are not (56 < 60).
            const bool cpClaro = cp.second * 4 >= total * 3;
            const bool locClara = loc.second * 4 >= total * 3;
            Hallazgo h{TipoHallazgo::Codigo,
                       c.partido,
                       nombre,
                       QStringLiteral("lo común: código postal %1, localidad %2")
                           .arg(cp.first)
                           .arg(localidades.Texto(loc.first)),
                       {}};
            for (size_t k = desde; k < hasta; ++k) {
                const Fila& f = filas[orden[k]];
                // Each field counts only when its common value is clear, so a street split between
                // two postal codes is not reported for them. A parcel that differs in both fields
                // is listed once.
                if ((cpClaro && f.codigoPostal != cp.first) ||
                    (locClara && f.localidad != loc.first)) {
                    h.parcelas << hallada(f);
                }
            }
            if ((cpClaro || locClara) && !h.parcelas.isEmpty()) {
                codigos << h;
            }
        }
        desde = hasta;
    }
    const auto porPartido = [](const Hallazgo& a, const Hallazgo& b) {
        return a.partido != b.partido ? a.partido < b.partido : a.calle < b.calle;
    };
    // The stable sort keeps findings of the same street in the order of the sweep, which for
    // duplicates is by ascending number.
    std::stable_sort(resultado.duplicados.begin(), resultado.duplicados.end(), porPartido);
    std::stable_sort(numeros.begin(), numeros.end(), porPartido);
    std::stable_sort(codigos.begin(), codigos.end(), porPartido);
    resultado.fueraDeRango = numeros + codigos;
    return resultado;
}

// Replaces the given spellings with one in the unsent parcels of the current lot and returns how
// many parcels changed. A partido of 0 applies it to the whole lot. It throws ErrorBase if the
// target is empty or rejected, or if no parcel matches.
qint64 Unificar(Sesion& sesion, qint32 partido, const QStringList& origenes,
                const QString& destinoEscrito) {
    // Trimmed first and cut afterwards, so leading blanks do not use up the length. The check that
    // follows then judges the text that will be stored.
    const QString destino = destinoEscrito.trimmed().left(kLargoCalle);
    if (destino.isEmpty()) {
        throw ErrorBase(ErroresMotor::ReglaValidacion,
                        QStringLiteral("Escriba la calle que queda en lugar de las otras."));
    }
    const QString rechazo = captura::ControlarTexto(QStringLiteral("Calle"), destino);
    if (!rechazo.isEmpty()) {
        throw ErrorBase(ErroresMotor::ReglaValidacion, rechazo);
    }
    QStringList cambiar;
    for (const QString& o : origenes) {
        // The target itself is left out because updating it would count and record parcels that do
        // not change. Repeated spellings are dropped too, keeping the order of first appearance
        // for the detail text.
        if (o != destino && !o.isEmpty() && !cambiar.contains(o)) {
            cambiar << o;
        }
    }
    if (cambiar.isEmpty()) {
        throw ErrorBase(ErroresMotor::NoEncontrado, kSinUnificar);
    }
    CBaseDatos& base = sesion.conexionLocal;
    // The street updates and their history share this transaction, confirmed at the very end, so a
    // change is not kept without the record that undoing it needs.
    Transaccion transaccion(base);
    // El cambio de cada forma dice qué parcelas tocó: la forma anterior es la buscada. Con el
    // partido, la búsqueda va por el índice de las calles cargadas.
    const QString sql =
        QStringLiteral(
            "UPDATE Parcelas SET par_Calle=? WHERE cuit=? AND numero=? AND "
            "par_Enviado=0 AND par_Calle=? AND ") +
        QLatin1String(kCallesCargadas) +
        (partido != 0 ? QStringLiteral(" AND par_Pdo=? AND ") +
                            ExpresionClaveCalle(QStringLiteral("par_Calle")) + QStringLiteral("=?")
                      : QString()) +
        QStringLiteral(" RETURNING par_Planilla, par_Pdo, par_Pda, par_ParN");
    Sentencia cambio(base, sql);
    QList<historial::CambioColumna> cambios;
    for (const QString& origen : cambiar) {
        cambio.texto(1, destino);
        cambio.valor(2, sesion.cuitActual.toDouble());
        cambio.entero(3, sesion.numeroActual);
        cambio.texto(4, origen);
        const QString clave = ClaveCalle(origen);
        if (partido != 0) {
            // Parameters 5 and 6 exist only when the statement was built with a partido, so this
            // condition must match the one used to build the SQL.
            cambio.entero(5, partido);
            cambio.texto(6, clave);
        }
        while (cambio.paso()) {
            // The four columns come in the order of the RETURNING list and identify the parcel in
            // the history without its rowid.
            historial::CambioColumna c;
            c.parcela = {static_cast<qint32>(cambio.columna(0).toInt()),
                         static_cast<qint32>(cambio.columna(1).toInt()),
                         static_cast<qint32>(cambio.columna(2).toInt()),
                         static_cast<qint32>(cambio.columna(3).toInt())};
            c.antes = origen;
            c.despues = destino;
            cambios << c;
        }
        // The statement is prepared once and must be reset before it takes the values of the next
        // spelling.
        cambio.reiniciar();
    }
    if (cambios.isEmpty()) {
        throw ErrorBase(ErroresMotor::NoEncontrado, kSinUnificar);
    }
    // The lot event is recorded first because the parcel changes need its id to refer to it;
    // DeshacerUnificacion finds them through that reference. The detail reads like "AV MITRE,
    // MITRE -> AVENIDA MITRE".
    const qint64 evento = historial::AnotarLote(
        sesion, sesion.cuitActual.toLongLong(), sesion.numeroActual, historial::Tipo::Unificacion,
        cambios.size(), cambiar.join(QStringLiteral(", ")) + QStringLiteral(" -> ") + destino);
    historial::AnotarColumna(sesion, historial::Tipo::Unificacion, QStringLiteral("par_Calle"),
                             cambios, evento);
    transaccion.Confirmar();
    return cambios.size();
}

// Returns this operator's latest unification in the current lot that has no undo event pointing to
// it, so after one is undone the previous one comes up. The condition on a null planilla selects
// the lot event and leaves out those of single parcels.
std::optional<UnificacionHecha> UltimaUnificacion(Sesion& sesion) {
    CBaseDatos& base = sesion.conexionLocal;
    Sentencia ultima(
        base, QStringLiteral("SELECT e.id, e.cantidad, e.detalle FROM HistorialEventos AS e JOIN "
                             "HistorialOperadores AS o ON o.id=e.operador WHERE e.entidad=? AND "
                             "e.lote=? AND e.tipo=? AND e.planilla IS NULL AND o.nombre=? AND "
                             "NOT EXISTS (SELECT 1 FROM HistorialEventos AS d WHERE "
                             "d.referencia=e.id AND d.tipo=?) ORDER BY e.id DESC LIMIT 1"));
    ultima.entero(1, sesion.cuitActual.toLongLong());
    ultima.entero(2, sesion.numeroActual);
    ultima.entero(3, static_cast<int>(historial::Tipo::Unificacion));
    ultima.texto(4, sesion.operador);
    ultima.entero(5, static_cast<int>(historial::Tipo::Deshacer));
    if (!ultima.paso()) {
        return std::nullopt;
    }
    return UnificacionHecha{ultima.columna(0).toLongLong(), ultima.columna(1).toLongLong(),
                            ultima.columna(2).toString()};
}

// Puts back the spellings a unification replaced, reading them from the history. It is all or
// nothing: one parcel sent or edited since then makes the whole undo fail with ErrorBase.
qint64 DeshacerUnificacion(Sesion& sesion, const UnificacionHecha& unificacion) {
    CBaseDatos& base = sesion.conexionLocal;
    Transaccion transaccion(base);
    Sentencia lectura(
        base, QStringLiteral("SELECT e.id, e.planilla, e.partido, e.partida, e.parcela, c.antes, "
                             "c.despues FROM HistorialEventos AS e JOIN HistorialCambios AS c ON "
                             "c.evento=e.id AND c.columna=? WHERE e.entidad=? AND e.lote=? AND "
                             "e.tipo=? AND e.referencia=? ORDER BY e.id"));
    // The history identifies a column by its position in ColumnasSeguidas counted from 1, hence
    // the + 1 over indexOf.
    lectura.entero(1, historial::ColumnasSeguidas().indexOf(QStringLiteral("par_Calle")) + 1);
    lectura.entero(2, sesion.cuitActual.toLongLong());
    lectura.entero(3, sesion.numeroActual);
    lectura.entero(4, static_cast<int>(historial::Tipo::Unificacion));
    lectura.entero(5, unificacion.evento);
    QList<historial::CambioColumna> vuelta;
    while (lectura.paso()) {
        historial::CambioColumna c;
        // Keeps the id of the parcel event being reversed, so the new record can point back to it.
        c.referencia = lectura.columna(0).toLongLong();
        c.parcela = {lectura.columna(1).toInt(), lectura.columna(2).toInt(),
                     lectura.columna(3).toInt(), lectura.columna(4).toInt()};
        // Al revés: lo que dejó la unificación pasa a ser lo de antes.
        c.antes = lectura.columna(6).toString();
        c.despues = lectura.columna(5).toString();
        vuelta << c;
    }
    // Sólo vuelve la que sigue como la dejó la unificación y sin enviar.
    Sentencia cambio(base, QStringLiteral("UPDATE Parcelas SET par_Calle=? WHERE cuit=? AND "
                                          "numero=? AND par_Planilla=? AND par_Pdo=? AND "
                                          "par_Pda=? AND par_ParN=? AND par_Enviado=0 AND "
                                          "par_Calle=?"));
    qint64 fallidas = 0;
    for (const historial::CambioColumna& c : vuelta) {
        // The pair is already reversed. If the unification turned MITRE into AV MITRE, then
        // c.despues is MITRE, the text to restore, and c.antes is AV MITRE, the text the row must
        // still hold.
        const QString antes = c.despues.toString();
        const QString ahora = c.antes.toString();
        cambio.texto(1, antes);
        cambio.valor(2, sesion.cuitActual.toDouble());
        cambio.entero(3, sesion.numeroActual);
        cambio.entero(4, c.parcela.planilla);
        cambio.entero(5, c.parcela.partido);
        cambio.entero(6, c.parcela.partida);
        cambio.entero(7, c.parcela.parcela);
        cambio.texto(8, ahora);
        cambio.ejecutar();
        // No affected row means the parcel was sent, has another street now or is gone. The loop
        // goes on instead of stopping, so the message can give the full count.
        if (cambio.filasAfectadas() != 1) {
            ++fallidas;
        }
    }
    if (fallidas > 0) {
        // Thrown before Confirmar, so the parcels restored earlier in the loop are not confirmed
        // either.
        throw ErrorBase(ErroresMotor::CambioAjeno,
                        kUnificacionCambiada.arg(fallidas).arg(vuelta.size()));
    }
    // This event refers to the unification, and that reference is what makes UltimaUnificacion
    // pass over it from now on.
    const qint64 evento = historial::AnotarLote(
        sesion, sesion.cuitActual.toLongLong(), sesion.numeroActual, historial::Tipo::Deshacer,
        vuelta.size(), unificacion.detalle, unificacion.evento);
    Q_UNUSED(evento);
    historial::AnotarColumna(sesion, historial::Tipo::Deshacer, QStringLiteral("par_Calle"),
                             vuelta);
    transaccion.Confirmar();
    return vuelta.size();
}

}  // namespace calidad
