#include "services/ModeloVentana.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "services/CBaseDatos.h"
#include "services/ConsultaInterna.h"
#include "services/Transaccion.h"

using consulta::kCampoFila;

ModeloVentana::ModeloVentana(CBaseDatos& base, QObject* padre)
    : QAbstractTableModel(padre), base_(base) {}

void ModeloVentana::Fijar(const QString& consulta, const QVariantList& parametros,
                          const QString& orden) {
    const QString tabla = consulta::TablaBase(consulta, false);
    if (tabla.isEmpty()) {
        throw ErroresMotor::Error(
            ErroresMotor::Generico,
            QStringLiteral("El listado debe leer una sola tabla: %1").arg(consulta));
    }
    pedido_ = {consulta, parametros, orden.trimmed(), tabla};
}

QString ModeloVentana::consultaConId() const {
    return consulta::ConIdDeFila(consulta_, tabla_);
}

// El rowid al final del orden hace única cada clave: el orden de Cargar() y el de Buscar()
// son siempre el mismo, aun entre filas que empatan.
namespace {

QString conId(const QString& orden) {
    return (orden.isEmpty() ? QString() : orden + QStringLiteral(", ")) + QLatin1String(kCampoFila);
}

}  // namespace

QString ModeloVentana::ordenConId() const {
    return conId(orden_);
}

void ModeloVentana::Cargar() {
    QVector<qint64> ids;
    QStringList campos;
    QStringList noNulas;
    try {
        const QString conIdDeFila = consulta::ConIdDeFila(pedido_.consulta, pedido_.tabla);
        {
            Sentencia s(base_,
                        QStringLiteral("SELECT %1 FROM (%2) AS calix_q ORDER BY %3")
                            .arg(QLatin1String(kCampoFila), conIdDeFila, conId(pedido_.orden)));
            s.valores(1, pedido_.parametros);
            // Un millón de rowid: se leen como enteros, sin pasar por QVariant, y en el servidor
            // de una vez (son 8 bytes por fila en la grilla, y de paso unos 30 en libpq).
            ids = s.columnaEnteros(0);
        }
        {
            // Los nombres de las columnas, sin leer filas.
            Sentencia s(base_,
                        QStringLiteral("SELECT * FROM (%1) AS calix_q LIMIT 0").arg(conIdDeFila));
            for (int i = 1; i < s.columnas(); ++i) {
                campos << s.nombreColumna(i);
            }
        }
        {
            // Las columnas obligatorias, del catálogo del motor.
            Sentencia s(base_, base_.motor().ColumnasObligatorias());
            s.valor(1, pedido_.tabla);
            while (s.paso()) {
                noNulas << s.columna(0).toString();
            }
        }
    } catch (...) {
        // Las filas siguen en el orden de la lectura anterior: la consulta y el orden también.
        pedido_ = {consulta_, parametros_, orden_, tabla_};
        throw;
    }
    beginResetModel();
    consulta_ = pedido_.consulta;
    parametros_ = pedido_.parametros;
    orden_ = pedido_.orden;
    tabla_ = pedido_.tabla;
    ids_ = std::move(ids);
    campos_ = std::move(campos);
    noNulas_ = std::move(noNulas);
    olvidarVentanas();
    ventanasLeidas_ = 0;
    avisado_ = false;
    endResetModel();
}

void ModeloVentana::olvidarVentanas() {
    ventanas_.clear();
    recientes_.clear();
    fallidas_.clear();
    anteriores_.clear();
    releidas_.clear();
}

int ModeloVentana::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(ids_.size());
}

int ModeloVentana::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(campos_.size());
}

QVariant ModeloVentana::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || (rol != Qt::DisplayRole && rol != Qt::EditRole)) {
        return {};
    }
    return Valor(indice.row(), indice.column());
}

QVariant ModeloVentana::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 &&
        seccion < campos_.size()) {
        return campos_[seccion];
    }
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

int ModeloVentana::Columna(const QString& campo) const {
    for (int i = 0; i < campos_.size(); ++i) {
        if (campos_[i].compare(campo, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant ModeloVentana::Valor(int fila, int columna) const {
    if (fila < 0 || fila >= ids_.size() || columna < 0 || columna >= campos_.size()) {
        return {};
    }
    const Ventana& v = ventana(fila / FilasPorVentana);
    return v[fila % FilasPorVentana].value(columna);
}

QVariant ModeloVentana::Valor(int fila, const QString& campo) const {
    const int columna = Columna(campo);
    if (columna < 0) {
        throw ErroresMotor::Error(ErroresMotor::ElementoNoEncontrado, campo);
    }
    return Valor(fila, columna);
}

qint64 ModeloVentana::IdDeFila(int fila) const {
    return fila >= 0 && fila < ids_.size() ? ids_[fila] : -1;
}

int ModeloVentana::FilaDeId(qint64 id) const {
    const auto it = std::find(ids_.cbegin(), ids_.cend(), id);
    return it == ids_.cend() ? -1 : static_cast<int>(it - ids_.cbegin());
}

const ModeloVentana::Ventana& ModeloVentana::ventana(int numero) const {
    auto it = ventanas_.find(numero);
    if (it != ventanas_.end()) {
        recientes_.removeOne(numero);
        recientes_.append(numero);
        return *it;
    }
    // Hasta el reintento no se vuelve a esperar el archivo: una pintura pide cada celda.
    auto fallida = fallidas_.find(numero);
    if (fallida != fallidas_.end()) {
        return *fallida;
    }
    // Mientras espera el reintento, otra ventana tampoco se lee: cada intento puede esperar el
    // archivo, y recorrer la grilla lo pagaría una vez por ventana.
    Ventana v;
    bool leida = false;
    QString error;
    // Una ventana que se pidió releer (tras guardar o al editar) se intenta igual.
    if (!reintentoPendiente_ || releidas_.remove(numero)) {
        try {
            v = leerVentana(numero);
            leida = true;
        } catch (const ErrorBase& e) {
            error = e.descripcion();
        }
    }
    if (!leida) {
        // Lo que había o filas en blanco; la vista no puede recibir una excepción.
        const int filas = qMin(static_cast<int>(ids_.size()) - numero * FilasPorVentana,
                               static_cast<int>(FilasPorVentana));
        auto* yo = const_cast<ModeloVentana*>(this);
        if (!avisado_ && !error.isEmpty()) {
            avisado_ = true;
            QMetaObject::invokeMethod(
                yo, [yo, error] { emit yo->lecturaFallida(error); }, Qt::QueuedConnection);
        }
        if (!reintentoPendiente_) {
            reintentoPendiente_ = true;
            QTimer::singleShot(EsperaReintentoMs, yo, &ModeloVentana::ReintentarLecturas);
        }
        return *fallidas_.insert(
            numero, anteriores_.value(numero, Ventana(filas, QVector<QVariant>(campos_.size()))));
    }
    avisado_ = false;
    anteriores_.remove(numero);
    releidas_.remove(numero);
    ++ventanasLeidas_;
    if (recientes_.size() >= VentanasGuardadas) {
        ventanas_.remove(recientes_.takeFirst());
    }
    recientes_.append(numero);
    return *ventanas_.insert(numero, std::move(v));
}

void ModeloVentana::ReintentarLecturas() {
    reintentoPendiente_ = false;
    const QList<int> numeros = fallidas_.keys();
    fallidas_.clear();
    for (int numero : numeros) {
        const int desde = numero * FilasPorVentana;
        const int hasta = qMin(static_cast<int>(ids_.size()), desde + FilasPorVentana) - 1;
        if (desde <= hasta && !campos_.isEmpty()) {
            emit dataChanged(index(desde, 0), index(hasta, static_cast<int>(campos_.size()) - 1));
        }
    }
}

// Una ventana se lee por rowid con una sentencia que se termina enseguida: el modelo no deja
// lecturas abiertas que demoren a otro escritor.
ModeloVentana::Ventana ModeloVentana::leerVentana(int numero) const {
    const int desde = numero * FilasPorVentana;
    const int hasta = qMin(static_cast<int>(ids_.size()), desde + FilasPorVentana);
    QHash<qint64, int> lugar;
    lugar.reserve(hasta - desde);
    for (int i = desde; i < hasta; ++i) {
        lugar.insert(ids_[i], i - desde);
    }
    // Siempre FilasPorVentana marcas, así la sentencia es la misma para toda ventana; las que
    // sobran en la última quedan en NULL. La lista de rowid va primero en la junta: así el
    // motor lee cada fila por su rowid y no recorre el índice de la condición del listado
    // (177 ms contra 1 ms a un millón de filas).
    const Motor& motor = base_.motor();
    const QString marcas =
        QStringList(FilasPorVentana, QLatin1Char('(') + motor.MarcaEntera() + QLatin1Char(')'))
            .join(',');
    Sentencia s(base_,
                QStringLiteral("WITH ventana(id) AS (VALUES %1) SELECT b.* FROM ventana %4 "
                               "(%2) AS b ON b.%3 = ventana.id")
                    .arg(marcas, consultaConId(), QLatin1String(kCampoFila), motor.JuntaEnOrden()));
    int indice = 1;
    for (int i = desde; i < hasta; ++i) {
        s.entero(indice++, ids_[i]);
    }
    s.valores(FilasPorVentana + 1, parametros_);
    // Una fila borrada desde Cargar() queda vacía en su lugar.
    Ventana v(hasta - desde, QVector<QVariant>(campos_.size()));
    const int columnas = static_cast<int>(campos_.size());
    while (s.paso()) {
        const int i = lugar.value(s.columna(0).toLongLong(), -1);
        if (i < 0) {
            continue;
        }
        for (int c = 0; c < columnas; ++c) {
            v[i][c] = s.columna(c + 1);
        }
    }
    return v;
}

// Columnas y sentidos de un orden hecho sólo de columnas ("a, b DESC"); nada si tiene otra cosa.
std::optional<QVector<ModeloVentana::Termino>> ModeloVentana::terminos() const {
    static const QRegularExpression forma(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QVector<Termino> lista;
    if (orden_.isEmpty()) {
        return lista;
    }
    for (const QString& parte : orden_.split(QLatin1Char(','))) {
        const auto m = forma.match(parte);
        if (!m.hasMatch()) {
            return std::nullopt;
        }
        lista.append({m.captured(1),
                      m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0});
    }
    return lista;
}

bool ModeloVentana::admiteNulos(const QString& columna) const {
    return !noNulas_.contains(columna.toLower());
}

// Las filas desde..hasta del listado cargado, por su rowid: la primera que cumple el criterio
// (el motor da su lugar en la lista) o -1.
int ModeloVentana::sondear(const QString& criterio, const QVariantList& parametros, int desde,
                           int hasta) const {
    const Motor& motor = base_.motor();
    // El criterio va dentro de la consulta, donde sólo se ven sus columnas.
    Sentencia s(base_, QStringLiteral("SELECT b.key FROM %4 %5 (SELECT %1 FROM (%2) AS calix_q "
                                      "WHERE (%3)) AS x ON x.%1 = b.value ORDER BY b.key LIMIT 1")
                           .arg(QLatin1String(kCampoFila), consultaConId(), criterio,
                                motor.TablaDeEnteros(), motor.JuntaEnOrden()));
    const QString lista = motor.TextoDeEnteros(ids_.constData() + desde, ids_.constData() + hasta);
    s.valor(1, lista);
    // Los parámetros van en el orden en que aparecen sus marcas: lista, consulta, criterio.
    s.valores(s.valores(2, parametros_), parametros);
    if (!s.paso()) {
        return -1;
    }
    const int fila = desde + s.columna(0).toInt() - motor.PrimerLugar();
    s.reiniciar();
    return fila;
}

int ModeloVentana::Buscar(const QString& criterio, const QVariantList& parametros,
                          int desdeFila) const {
    desdeFila = qMax(0, desdeFila);
    // Lo buscado suele estar cerca (la siguiente pendiente): primero se miran las filas que
    // siguen, y sólo si ninguna cumple se recorre el orden desde la última mirada. A un millón
    // de filas la siguiente pendiente tarda 1 ms así, y cientos recorriendo el orden.
    const int hastaSondeo = qMin(static_cast<int>(ids_.size()), desdeFila + filasPorSondeo_);
    if (desdeFila < hastaSondeo) {
        const int fila = sondear(criterio, parametros, desdeFila, hastaSondeo);
        if (fila >= 0 || hastaSondeo >= ids_.size()) {
            return fila;
        }
        desdeFila = hastaSondeo;
    }
    const auto orden = terminos();
    if (!orden) {
        return buscarNumerando(criterio, parametros, desdeFila);
    }
    // El motor da la primera fila que cumple el criterio en el orden del listado, después de
    // la fila anterior a desdeFila; su lugar es el que fijó Cargar(). Con un índice que sigue
    // el orden ni siquiera ordena: a un millón de filas, 0,15 s contra 2,2 s de numerarlas todas.
    // Condiciones escritas como comparación: el servidor no toma un número por verdadero.
    QString despues = QStringLiteral("1=1");
    QVariantList valoresDespues;
    if (desdeFila > 0) {
        if (desdeFila >= ids_.size()) {
            return -1;
        }
        const QVariantList claves = clavesDe(*orden, ids_[desdeFila - 1]);
        if (claves.isEmpty()) {
            // La fila anterior ya no está: se cuenta como el motor la numera.
            return buscarNumerando(criterio, parametros, desdeFila);
        }
        despues = posterior(*orden, claves, valoresDespues);
        // Una cota por las primeras claves del mismo sentido, que el motor usa en el índice del
        // orden para empezar en la fila actual; sin ella recorre el índice desde el principio.
        // No excluye nada de lo que sigue: en ASC los nulos van antes; en DESC van después, así
        // que sólo entran columnas que no los admiten.
        QStringList cota;
        QVariantList valoresCota;
        const bool descendente = !orden->isEmpty() && orden->first().descendente;
        for (int i = 0; i < orden->size(); ++i) {
            const Termino& t = (*orden)[i];
            if (t.descendente != descendente || claves[i].isNull() ||
                (descendente && admiteNulos(t.columna))) {
                break;
            }
            cota << t.columna;
            valoresCota << claves[i];
        }
        if (!cota.isEmpty()) {
            despues =
                QStringLiteral("(%1) %2 (%3) AND (%4)")
                    .arg(cota.join(','), descendente ? QStringLiteral("<=") : QStringLiteral(">="),
                         QStringList(cota.size(), QStringLiteral("?")).join(','), despues);
            valoresDespues = valoresCota + valoresDespues;
        }
    }
    Sentencia s(
        base_,
        QStringLiteral("SELECT %1 FROM (%2) AS calix_q WHERE (%3) AND (%4) ORDER BY %5 LIMIT 1")
            .arg(QLatin1String(kCampoFila), consultaConId(), criterio, despues, ordenConId()));
    // Los parámetros van en el orden en que aparecen sus marcas: consulta, criterio, claves.
    int indice = s.valores(1, parametros_);
    indice = s.valores(indice, parametros);
    s.valores(indice, valoresDespues);
    if (!s.paso()) {
        return -1;
    }
    const qint64 id = s.columna(0).toLongLong();
    s.reiniciar();
    return FilaDeId(id);
}

QVariantList ModeloVentana::clavesDe(const QVector<Termino>& orden, qint64 id) const {
    QStringList columnas;
    for (const Termino& t : orden) {
        columnas << t.columna;
    }
    columnas << QLatin1String(kCampoFila);
    Sentencia s(base_, QStringLiteral("SELECT %1 FROM (%2) AS calix_q WHERE %3 = ?")
                           .arg(columnas.join(','), consultaConId(), QLatin1String(kCampoFila)));
    s.entero(s.valores(1, parametros_), id);
    QVariantList claves;
    if (s.paso()) {
        for (int i = 0; i < columnas.size(); ++i) {
            claves << s.columna(i);
        }
    }
    return claves;
}

// Después en orden lexicográfico: iguales en las primeras claves y posterior en una. En SQLite
// el nulo va antes de todo valor: primero en ASC y último en DESC.
QString ModeloVentana::posterior(const QVector<Termino>& orden, const QVariantList& claves,
                                 QVariantList& valores) const {
    QStringList alternativas;
    QString iguales;
    QVariantList valoresIguales;
    for (int i = 0; i < claves.size(); ++i) {
        const QVariant v = claves[i];
        const QString c = i < orden.size() ? orden[i].columna : QLatin1String(kCampoFila);
        const bool descendente = i < orden.size() && orden[i].descendente;
        QString despues;
        QVariantList valoresDespues;
        if (v.isNull()) {
            despues = descendente ? QString() : c + QStringLiteral(" IS NOT NULL");
        } else if (descendente) {
            despues = QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(c);
            valoresDespues << v;
        } else {
            despues = c + QStringLiteral(" > ?");
            valoresDespues << v;
        }
        if (!despues.isEmpty()) {
            alternativas << QLatin1Char('(') + iguales + despues + QLatin1Char(')');
            valores << valoresIguales << valoresDespues;
        }
        iguales += c + base_.motor().IgualConNulos() + QStringLiteral(" AND ");
        valoresIguales << v;
    }
    return alternativas.isEmpty() ? QStringLiteral("1=0") : alternativas.join(" OR ");
}

int ModeloVentana::Reubicar(int fila) {
    if (fila < 0 || fila >= ids_.size()) {
        return -1;
    }
    const qint64 id = ids_[fila];
    const auto orden = terminos();
    if (!orden) {
        Cargar();
        return FilaDeId(id);
    }
    const QVariantList claves = clavesDe(*orden, id);
    if (claves.isEmpty()) {
        beginRemoveRows({}, fila, fila);
        ids_.remove(fila);
        olvidarVentanas();
        endRemoveRows();
        return -1;
    }
    // Búsqueda binaria sobre el orden ya fijado, sin la fila: cada paso pregunta al motor si
    // una fila va después de las claves nuevas. Unas veinte lecturas por rowid a un millón.
    QVariantList valores;
    const QString despues = posterior(*orden, claves, valores);
    Sentencia s(base_, QStringLiteral("SELECT 1 FROM (%1) AS calix_q WHERE %2 = ? AND (%3)")
                           .arg(consultaConId(), QLatin1String(kCampoFila), despues));
    auto vaDespues = [&](qint64 otro) {
        const int indice = s.valores(1, parametros_);
        s.entero(indice, otro);
        s.valores(indice + 1, valores);
        const bool si = s.paso();
        s.reiniciar();
        return si;
    };
    const int resto = static_cast<int>(ids_.size()) - 1;
    int desde = 0;
    int hasta = resto;
    while (desde < hasta) {
        const int medio = desde + (hasta - desde) / 2;
        if (vaDespues(ids_[medio < fila ? medio : medio + 1])) {
            hasta = medio;
        } else {
            desde = medio + 1;
        }
    }
    const int nueva = desde;
    if (nueva == fila) {
        Releer(fila);
        return fila;
    }
    beginMoveRows({}, fila, fila, {}, nueva > fila ? nueva + 1 : nueva);
    ids_.remove(fila);
    ids_.insert(nueva, id);
    olvidarVentanas();
    endMoveRows();
    return nueva;
}

// Para un orden con expresiones: el motor numera todas las filas con el mismo orden que fijó
// Cargar() y da la primera que cumple el criterio desde la fila pedida.
int ModeloVentana::buscarNumerando(const QString& criterio, const QVariantList& parametros,
                                   int desdeFila) const {
    Sentencia s(
        base_,
        QStringLiteral(
            "SELECT pos, %1 FROM (SELECT row_number() OVER (ORDER BY %2) "
            "- 1 AS pos, %1, (%3) AS %4 FROM (%5) AS calix_c) AS calix_b WHERE pos >= ? AND %4 "
            "ORDER BY pos LIMIT 1")
            .arg(QLatin1String(kCampoFila), ordenConId(), criterio,
                 QLatin1String(consulta::kCampoCumple), consultaConId()));
    // Los parámetros van en el orden en que aparecen sus marcas: criterio, consulta, desde.
    int indice = s.valores(1, parametros);
    indice = s.valores(indice, parametros_);
    s.entero(indice, desdeFila);
    if (!s.paso()) {
        return -1;
    }
    const int pos = s.columna(0).toInt();
    const qint64 id = s.columna(1).toLongLong();
    s.reiniciar();
    // Si otro cambió la tabla desde Cargar(), vale la fila encontrada donde quedó en el listado.
    return pos < ids_.size() && ids_[pos] == id ? pos : FilaDeId(id);
}

void ModeloVentana::Releer(int fila) {
    if (fila < 0 || fila >= ids_.size()) {
        return;
    }
    const int numero = fila / FilasPorVentana;
    // Lo leído queda a mano: si la lectura nueva falla, se sigue viendo.
    if (auto it = ventanas_.find(numero); it != ventanas_.end()) {
        anteriores_.insert(numero, *it);
        ventanas_.erase(it);
    }
    fallidas_.remove(numero);
    releidas_.insert(numero);
    recientes_.removeOne(numero);
    const int desde = numero * FilasPorVentana;
    const int hasta = qMin(static_cast<int>(ids_.size()), desde + FilasPorVentana) - 1;
    emit dataChanged(index(desde, 0), index(hasta, static_cast<int>(campos_.size()) - 1));
}
