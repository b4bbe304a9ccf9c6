#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "batches/ListaVaresta.h"
#include "output/Generacion.h"
#include "services/CFormularioVentanas.h"

class QAbstractButton;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class Sesion;

// Lista de lotes Varesta de la entidad: alta, baja, totales y árbol del lote elegido.
class frmListaDDJJ : public QDialog {
    Q_OBJECT
  public:
    explicit frmListaDDJJ(Sesion& sesion, QWidget* padre = nullptr);

    // Estados de la ventana; los números son los que nombran las etiquetas de sus controles.
    enum Estado : int {
        Recargando = 4,  // se vuelve a leer la lista; enseguida pasa a SinLotes o ConLotes
        SinLotes = 5,
        ConLotes = 6,
        Agregando = 8,
    };

    // Abre la lista en forma modal; vuelve cuando el usuario sale.
    void ejecutar();
    // Pasos previos a mostrarla (título, columnas, primera lectura). false si falló.
    bool preparar();

    // Apertura de la carga de parcelas desde el árbol: título y fecha de envío (vacía para las
    // pendientes). Vuelve cuando la carga termina.
    std::function<void(const QString& titulo, const QString& fecha)> abrirControl;
    // Generación de resultados del lote actual, una vez superados los controles.
    std::function<void()> generarResultados;
    // Historial de cambios del lote actual (la ventana, modal); las pruebas la reemplazan.
    std::function<void()> abrirHistorial;
    // Elección de la carpeta de destino (la ventana de destino, modal); false si se canceló.
    std::function<bool(QString& ruta)> elegirDestino;
    // Generación en la carpeta elegida, sin ventanas.
    std::function<salida::Generado(Sesion&, const QString&)> generar;
    // Ventanas de la supervisión (verificación y estadísticas), modales; las pruebas la cambian.
    std::function<void(QDialog&)> abrirVentana;
    // Una parcela (rowid) de la ventana de calidad abierta en la carga, modal sobre padre.
    std::function<void(qint64 id, QWidget& padre)> abrirParcela;

    Estado estado() const { return estado_; }
    QAbstractButton* cmdMant(int indice) const;
    QTableView* grdDatos() const { return grdDatos_; }
    QTreeWidget* tvwDatos() const { return tvwDatos_; }
    QLineEdit* txtNro() const { return txtNro_; }
    QLineEdit* txtInfo(int indice) const { return txtInfo_.value(indice); }
    const ListaVaresta& lista() const { return lista_; }

    // Lo que hacen el clic en un botón, en un encabezado de la grilla y el doble clic del árbol.
    void Accion(QAbstractButton* boton);
    void OrdenarColumna(int columna);
    void AbrirNodo();
    // Vuelve a leer la lista (F5) conservando el lote elegido; no en medio de un alta.
    void Releer();

    // Rol de datos de los nodos del árbol: clave e imagen.
    static constexpr int kRolClave = Qt::UserRole;
    static constexpr int kRolImagen = Qt::UserRole + 1;

  public Q_SLOTS:
    void reject() override;

  protected:
    bool event(QEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    void CargarLista(const QString& criterio);
    void FijarEstado(Estado nuevoEstado);
    Estado EstadoSegunLista() const;
    void MostrarSeleccion();
    void GenerarResultados();
    void Exportar();
    void ArmarArbol();
    void MarcarNodo(QTreeWidgetItem* nodo);
    void ponerImagen(QTreeWidgetItem* nodo, const QString& imagen);
    void llenarGrilla();
    void alCambiarFila(int fila);
    void salir();
    void ReleerSiOtroEscribio();
    // Terminada una acción el foco vuelve a la grilla (en el alta, al número): Intro nunca
    // repite la acción que quedó con el foco.
    void devolverFoco();

    Sesion& sesion_;
    ListaVaresta lista_;
    Estado estado_ = Recargando;
    qint16 sentidoOrden_ = 1;
    QString criterioNuevo_;
    bool ocupado_ = false;
    bool sincronizando_ = false;
    bool enAccion_ = false;
    qint64 version_ = -1;  // versión de la base en la última lectura
    DatosFormulario datosFormulario_;
    QString tituloBase_;

    QTableView* grdDatos_;
    QStandardItemModel* modelo_;
    QTreeWidget* tvwDatos_;
    QLineEdit* txtNro_;
    QList<QLineEdit*> txtInfo_;
    QList<QAbstractButton*> botones_;
};
