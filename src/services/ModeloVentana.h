#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

class CBaseDatos;

// Listado grande leído por ventanas: la cantidad de filas y su orden (la lista de rowid) se
// fijan una vez por Cargar(); los valores se leen de a FilasPorVentana filas, por rowid, sólo
// cuando se piden, y se guardan unas pocas ventanas. Ir a una fila lejana no lee las de antes.
// Buscar devuelve la fila que calcula el motor, en el mismo orden.
// Una ventana que no se puede leer (otro programa tiene tomado el archivo) no corta la vista:
// se ven las filas que había o en blanco, se avisa una vez con lecturaFallida y se vuelve a
// leer pasado EsperaReintentoMs.
class ModeloVentana : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int FilasPorVentana = 256;
    static constexpr int VentanasGuardadas = 4;
    // Filas siguientes que Buscar mira primero, por su rowid, antes de recorrer el orden.
    static constexpr int FilasPorSondeo = 1024;
    // Pausa antes de volver a pedir las filas que no se pudieron leer. Cada intento espera lo
    // que la conexión espera a un archivo tomado: sin pausa la ventana no respondería.
    static constexpr int EsperaReintentoMs = 1000;

    explicit ModeloVentana(CBaseDatos& base, QObject* padre = nullptr);

    // consulta: "select ... from <tabla> [where ...]" de una sola tabla y sin ORDER BY, con
    // sus parámetros; orden: la lista del ORDER BY, de columnas de la consulta. El rowid se
    // agrega al final del orden, así dos filas nunca empatan. Vale desde el Cargar() siguiente.
    void Fijar(const QString& consulta, const QVariantList& parametros, const QString& orden);
    // Lee la lista de filas de lo fijado. Si falla lanza ErrorBase y el listado queda como
    // estaba, con su consulta y su orden: lo fijado se descarta.
    void Cargar();

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    // No lanza: una lectura fallida da las filas que había o en blanco (ver lecturaFallida).
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;

    const QStringList& Campos() const { return campos_; }
    int Columna(const QString& campo) const;
    // Como data(), no lanza por una lectura fallida; sí por un campo que no está.
    QVariant Valor(int fila, int columna) const;
    QVariant Valor(int fila, const QString& campo) const;
    qint64 IdDeFila(int fila) const;
    // Fila de un rowid del listado cargado; -1 si no está.
    int FilaDeId(qint64 id) const;
    // Primera fila desde desdeFila (incluida) que cumple el criterio (SQL sin WHERE, con sus
    // parámetros); -1 si ninguna. Buscar el siguiente es buscar desde la fila actual más uno.
    int Buscar(const QString& criterio, const QVariantList& parametros = {},
               int desdeFila = 0) const;
    // Vuelve a leer una fila cuyas claves de orden pudieron cambiar y la pone en su lugar, que
    // calcula el motor; si ya no cumple la consulta sale del listado. Devuelve su fila nueva
    // (-1 si salió). Evita releer todo el listado cuando sólo cambió esa fila.
    int Reubicar(int fila);
    // Cuántas filas siguientes mira Buscar antes de recorrer el orden; 0 recorre siempre.
    void LimitarSondeo(int filas) { filasPorSondeo_ = qMax(0, filas); }
    // Olvida lo leído de una fila (tras guardarla) para que se vuelva a leer.
    void Releer(int fila);
    // Lecturas de ventana hechas desde el último Cargar().
    int VentanasLeidas() const { return ventanasLeidas_; }
    // Vuelve a pedir ya las filas que no se pudieron leer (lo que hace solo pasada la espera).
    void ReintentarLecturas();

  Q_SIGNALS:
    // Una lectura de filas falló; se emite una vez hasta la próxima lectura buena, fuera de la
    // pintura que la pidió, con el texto del error.
    void lecturaFallida(const QString& descripcion);

  private:
    using Ventana = QVector<QVector<QVariant>>;
    struct Termino {
        QString columna;
        bool descendente;
    };
    std::optional<QVector<Termino>> terminos() const;
    int sondear(const QString& criterio, const QVariantList& parametros, int desde,
                int hasta) const;
    bool admiteNulos(const QString& columna) const;
    int buscarNumerando(const QString& criterio, const QVariantList& parametros,
                        int desdeFila) const;
    const Ventana& ventana(int numero) const;
    Ventana leerVentana(int numero) const;
    void olvidarVentanas();
    // Condición "la fila va después de estas claves" en el orden del listado, con sus valores.
    QString posterior(const QVector<Termino>& orden, const QVariantList& claves,
                      QVariantList& valores) const;
    // Claves de orden de una fila por su rowid; vacío si ya no cumple la consulta.
    QVariantList clavesDe(const QVector<Termino>& orden, qint64 id) const;
    QString consultaConId() const;
    QString ordenConId() const;

    CBaseDatos& base_;
    QString consulta_;
    QVariantList parametros_;
    QString orden_;
    QString tabla_;
    QStringList campos_;
    // Columnas de la tabla base declaradas NOT NULL, en minúsculas.
    QStringList noNulas_;
    QVector<qint64> ids_;
    int filasPorSondeo_ = FilasPorSondeo;
    mutable QHash<int, Ventana> ventanas_;
    mutable QList<int> recientes_;
    mutable int ventanasLeidas_ = 0;
    // Ventanas que no se pudieron leer, con lo que se muestra hasta el reintento; y lo que se
    // leyó antes de Releer(), que se muestra si la lectura nueva falla.
    mutable QHash<int, Ventana> fallidas_;
    mutable QHash<int, Ventana> anteriores_;
    mutable QSet<int> releidas_;
    mutable bool avisado_ = false;
    mutable bool reintentoPendiente_ = false;
    // Lo fijado que todavía no leyó Cargar().
    struct Pedido {
        QString consulta;
        QVariantList parametros;
        QString orden;
        QString tabla;
    };
    Pedido pedido_;
};
