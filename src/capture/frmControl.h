#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "parcel/CapturaParcela.h"
#include "services/CFormularioVentanas.h"

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class GrillaParcelas;
class ModeloVentana;
class Sesion;

// Ventana de carga: lista las parcelas del lote (pendientes o enviadas en una fecha), las ordena
// y busca, y registra el domicilio de cada una o la marca como no ubicada.
class frmControl : public QDialog {
    Q_OBJECT
  public:
    explicit frmControl(Sesion& sesion, QWidget* padre = nullptr);
    ~frmControl() override;

    // Estados de la ventana; los números son los que nombran las etiquetas de sus controles.
    enum Estado : int {
        Editado = 0,       // recorriendo, tras terminar una edición
        Abierto = 1,       // recorriendo, como se abrió
        Editando = 3,      // cargando el domicilio de la parcela actual
        EditadoVacio = 4,  // como Editado, sin filas
        AbiertoVacio = 5,  // como Abierto, sin filas
    };

    // Abre la ventana en forma modal y vuelve cuando el usuario sale. fecha vacía: pendientes.
    void inicializo(const QString& titulo, const QString& fecha);
    // Pasos previos a mostrarla: título, estado, columnas y primera lectura.
    void preparar(const QString& titulo, const QString& fecha);
    // Lo que hace la ventana cada vez que se activa: cuenta, etiquetas y estado.
    void activar();

    // Lo que hacen un clic en un botón (de la barra o del panel) y en un encabezado.
    void Accion(QAbstractButton* boton);
    void OrdenarColumna(int columna);

    // Abre la importación y vuelve cuando se cierra: la importación es de otra carpeta, así que
    // la pone quien abre esta ventana (la carcasa); las pruebas la reemplazan.
    std::function<void()> abrirImportacion;

    Estado estado() const { return estado_; }
    int filaActual() const;
    void irAFila(int fila);
    // Va a la parcela (rowid) si está en el listado; si no, se queda donde está.
    void irAParcela(qint64 id);
    ModeloVentana& listado() { return *listado_; }
    QTableView* dbgParcela() const { return dbgParcela_; }
    QAbstractButton* cmdMant(int indice) const;
    QAbstractButton* cmdBusq(int indice) const;
    QWidget* fraBusqueda() const { return fraBusqueda_; }
    QWidget* fraDatos() const { return fraDatos_; }
    QLabel* lblNoUbicada() const { return lblNoUbicada_; }
    QLabel* lblNotaPlanilla() const { return lblNotaPlanilla_; }
    QComboBox* cboCPostal() const { return cboCPostal_; }
    QComboBox* cboLocalidad() const { return cboLocalidad_; }
    bool localidadesAcotadas() const { return acotadas_; }
    QString ordenActual() const { return orden_; }
    QCheckBox* chkCargaContinua() const { return chkContinua_; }

    // Teclas de la carga de corrido. Ctrl+Intro: acepta y abre la siguiente sin cargar. Ctrl+D:
    // repite la calle, el código y la localidad de la última parcela guardada. F3: va a la
    // siguiente sin cargar.
    void aceptarYSeguir();
    void repetirDomicilio();
    void siguientePendiente();

  public Q_SLOTS:
    void reject() override;

  protected:
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    // Las planillas del operador (frmControlPlanillas.cpp): abre en la primera parcela de las
    // suyas, F3 sigue por ellas, la nota de una devuelta se ve y guardar en una aprobada se
    // confirma.
    void armarNotaPlanilla(QBoxLayout* columna);
    void abrirEnSuPlanilla();
    int siguienteDeSusPlanillas(int actual);
    void mostrarNotaPlanilla();
    bool confirmarPlanillaAprobada(qint64 id);

    // Armado de la ventana.
    void armarBotonera(QWidget* barra);
    QWidget* armarIdentidad(QWidget* padre);
    QWidget* armarDomicilio(QWidget* padre);
    QWidget* armarBusqueda(QWidget* padre);

    // Listado, orden y búsqueda.
    void leerListado(const QString& orden);
    void FijarEstado(int nuevoEstado);
    bool hayFilas() const;
    void mostrarBusqueda(bool visible);
    void ubicarBusqueda();
    void buscar();
    void importar();
    void salir();

    // Parcela actual y edición.
    void mostrarParcela();
    QVariantMap filaActualMap() const;
    void modificar();
    // true si quedó guardado.
    bool aceptar();
    // Tras guardar la fila que estaba en antes (y quedó en ahora): abre en edición la siguiente
    // sin cargar del orden de la grilla, o avisa que no hay más hasta el final.
    void seguirCargando(int antes, int ahora);
    int buscarSinCargar(int desde) const;
    void cancelar();
    void noUbicada();
    void ubicarParcela(qint64 id, int fila);
    // Reubica la fila cambiada; si no se puede leer, la deja donde está y avisa.
    int reubicar(int fila);

    // Teclado: Enter o doble clic en la grilla, letras del estado y de la actividad.
    bool teclaDeCarga(QObject* objeto, QKeyEvent* tecla);
    bool teclaDeCorrido(QKeyEvent* tecla);
    void fijarCargaContinua(bool valor);
    // Elige el código postal y la localidad (sólo si son del partido) y acota las localidades.
    void elegirCodigoYLocalidad(qint32 codigo, qint32 localidad);
    // Una calle ya cargada en el partido trae el código postal y la localidad más usados con
    // ella, si el operador no eligió otros para esta parcela.
    void proponerCodigo();
    // Completa la calle con la más usada de las cargadas que empiezan con lo escrito; paso
    // recorre las ofrecidas (flechas).
    void completarCalle();
    void mostrarCalleOfrecida(int paso);
    // Teclas de la calle ofrecida: → o Fin la toman, las flechas eligen otra; cualquier otra
    // deja lo escrito. true si la tecla ya quedó atendida.
    bool teclaDeCalle(QKeyEvent* tecla);
    // Quita lo ofrecido que no se tomó: en la calle queda lo escrito.
    void dejarCalleEscrita();
    void anotarTiempo();
    void modificarDesdeGrilla();
    void fijarTabActividad();

    // Listas de códigos postales y localidades.
    void llenarCodigos(qint32 partido, qint32 seleccion);
    void llenarLocalidades(const QString& consulta, qint32 seleccion);
    void seleccionarCodigo(qint32 codigo);
    qint32 datoElegido(const QComboBox* lista) const;
    void alElegirCodigo();
    void alElegirLocalidad();
    void alEscribirCodigo();
    // Con una sola localidad en la lista durante la edición, la elige; true si la hay.
    bool elegirLocalidadUnica();
    // Ningún otro código de la lista empieza con lo escrito.
    bool codigoCompleto(const QString& texto) const;

    Sesion& sesion_;
    ModeloVentana* listado_;
    GrillaParcelas* grilla_;
    DatosFormulario datosFormulario_;
    Estado estado_ = Abierto;
    QString fecha_;
    QString orden_;
    qint16 sentidoOrden_ = 1;
    // La flecha del orden en que están las filas; el encabezado la cambia solo al recibir el
    // clic, antes de saber si el orden nuevo se pudo leer.
    int seccionMarcada_ = -1;
    Qt::SortOrder flechaMarcada_ = Qt::AscendingOrder;
    bool listadoVigente_ = false;  // recién leído: la activación no necesita leerlo otra vez
    bool ultimaBusquedaFallo_ = false;
    bool activado_ = false;
    bool mostrando_ = false;
    // Parcela de la última edición empezada: su nomenclatura, su fila y la fila como se leyó.
    QString nomenclaturaGuardada_;
    qint64 idEditado_ = -1;
    QVariantMap leida_;
    // Listas: partido que ofrecen, lista de localidades acotada a un código, tecla de borrado.
    qint32 partido_ = 0;
    bool acotadas_ = false;
    bool teclaBorrado_ = false;
    // El código y la localidad a la vista los propuso la calle, no el operador.
    bool codigoPropuesto_ = false;
    QString callePropuesta_;
    // Lo último que guardó esta ventana, para Ctrl+D.
    std::optional<captura::Domicilio> ultimoGuardado_;
    // Completación de la calle: lo escrito, las calles ofrecidas y la que se ve.
    QString calleEscrita_;
    QStringList callesOfrecidas_;
    int calleOfrecida_ = -1;
    // Se ve una calle ofrecida que nadie tomó: Tab, Intro o salir del campo la quitan.
    bool calleSugerida_ = false;
    bool borrandoCalle_ = false;
    // Medición de la carga de corrido (variable CALIX_REGISTRO_ENTRADA): desde la tecla que
    // acepta hasta la parcela siguiente lista para escribir.
    QString registroTiempos_;
    QElapsedTimer desdeTecla_;

    QTableView* dbgParcela_;
    QWidget* fraDatos_ = nullptr;
    QLabel* lblNoUbicada_ = nullptr;
    QLabel* lblNotaPlanilla_ = nullptr;
    QWidget* fraBusqueda_ = nullptr;
    QLineEdit* txtNomPartido_ = nullptr;
    QLineEdit* txtCalle_ = nullptr;
    QLineEdit* txtNro_ = nullptr;
    QCheckBox* chkMedio_ = nullptr;
    QList<QCheckBox*> chkEstado_;
    QList<QRadioButton*> opActividad_;
    QComboBox* cboCPostal_ = nullptr;
    QComboBox* cboLocalidad_ = nullptr;
    QCheckBox* chkContinua_ = nullptr;
    QList<QLineEdit*> camposBusqueda_;
    QList<QCheckBox*> chkCargada_;
    QList<QCheckBox*> chkUbicada_;
    QList<QAbstractButton*> botones_;
    QList<QAbstractButton*> botonesBusqueda_;
};
