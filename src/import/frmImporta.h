#pragma once

#include <QDialog>

#include "import/ControlImportacion.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class Sesion;

// Ventana de importación: muestra el formato, elige el archivo y corre las cuatro pasadas
// mostrando estado, progreso y resultados. La lógica de la corrida es la del núcleo.
class frmImporta : public QDialog, public ControlImportacion {
    Q_OBJECT
  public:
    explicit frmImporta(Sesion& sesion, QWidget* padre = nullptr);
    ~frmImporta() override;

    // Lo que muestra la ventana: el formato y la elección del archivo, una corrida en curso
    // o los resultados de la última.
    enum class Vista { Normal, Corrida, Resultados };
    Vista vista() const { return vista_; }

    // Filtro del diálogo de apertura: "*" toma también los archivos sin punto en el nombre.
    static inline const QString kFiltroOrigen = QStringLiteral("Todos los archivos (*)");

    // Acciones de los botones.
    void cmdImportar_Click();
    void cmdResulGra_Click();
    void cmdSalir_Click();

    // Controles, por su nombre, para quien la abre y para las pruebas.
    QGroupBox* fmeSelec() const { return fmeSelec_; }
    QGroupBox* fmeFormato() const { return fmeFormato_; }
    QGroupBox* fmeResultados() const { return fmeResultados_; }
    QTableWidget* grdDatos() const { return grdDatos_; }
    QPushButton* cmdImportar() const { return cmdImportar_; }
    QPushButton* cmdResulGra() const { return cmdResulGra_; }
    QPushButton* cmdSalir() const { return cmdSalir_; }
    QPlainTextEdit* rchTB() const { return rchTB_; }
    QLabel* lblEstado() const { return lblEstado_; }
    QProgressBar* barraProg() const { return barraProg_; }
    QString panelEstado() const;

    // ControlImportacion: la parte visible.
    void mostrarEstado(const QString& texto) override;
    void mostrarPanel(const QString& texto) override;
    void resultadosCambiados() override;
    void mostrarProgreso(qint64 minimo, qint64 maximo, qint64 valor) override;
    void procesarEventos() override;
    void capturarTeclas(bool activo) override;
    void habilitarSalir(bool habilitado) override;
    void punteroEspera(bool espera) override;
    void vistaResultados() override;
    void avisar(const Aviso& aviso) override;
    bool decidir(const Pregunta& pregunta) override;

  public Q_SLOTS:
    void reject() override;

  protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void activar();
    void cargarFormato();
    void FijarVista(Vista nueva);
    void sincronizarResultados();

    QGroupBox* fmeSelec_;
    QGroupBox* fmeFormato_;
    QGroupBox* fmeResultados_;
    QTableWidget* grdDatos_;
    QPushButton* cmdConfigurar_;
    QPushButton* cmdImportar_;
    QPushButton* cmdResulGra_;
    QPushButton* cmdSalir_;
    QPlainTextEdit* rchTB_;
    QLabel* lblEstado_;
    QProgressBar* barraProg_;
    QStatusBar* StatusBar1_;
    QLabel* panel_;
    QLabel* picMant_;
    bool resultadosPendientes_ = false;
    bool esperando_ = false;
    Vista vista_ = Vista::Normal;
};
